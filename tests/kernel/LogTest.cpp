/*
 * Tests the log. A LogWritter opens a file named after its prefix and the time in a log folder,
 * and deletes old ".log" files when constructed. A Logger built over it routes the LogInfo,
 * LogError and LogPlain macros to it until the Logger is destroyed. Each line gets a "[hh:mm:ss]:"
 * stamp and a CR LF, and text is converted to the ANSI code page. Other tests cover the level
 * limit, reopening, waiting for a file held by an earlier writer, several threads writing at once,
 * and an unwritable folder.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "TempDir.h"
#include "kernel/Log.h"
#include "kernel/LogWritter.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace {

// Returns the content of the first entry in the log folder, and its name when asked, or an empty
// string when the folder is empty. Callers expect exactly one file.
std::string onlyLogFile(const TempDir& dir, std::string* name = nullptr) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/log")) {
        if (name)
            *name = e.path().filename().string();
        return dir.read("log/" + e.path().filename().string());
    }
    return {};
}

// Moves the file's last write time back by minutes times 60000 ms; for example, 61 gives now minus
// 3,660,000 ms.
void age(const TempDir& dir, const std::string& rel, int64_t minutes) {
    platform::files().setLastWriteTime(dir.path() + "/" + rel,
                                       platform::clock().utcNowMs() - minutes * 60000);
}

}  // namespace

TEST(Log, WritesStampedLinesInCodePage936) {
    TempDir dir;
    {
        LogWritter writer(dir.prefix() + u"log\\", u"Launcher", 1, true);
        ASSERT_TRUE(writer.isOpen());
        // The macros reach the writer only while this Logger lives; the line logged after the
        // block closes must not appear.
        Logger logger(&writer);
        LogInfoA("Version Build Time:%s %s", "Jan  1 2026", "10:00:00");
        LogErrorW(u"download file failed: %s[curl:%d]", String("龍.pak"), 22);
        // A character the code page cannot hold is written as '?', as the "a\\?b" pattern expects.
        LogPlainW(u"aกb");
        // A 3000-character line must come out whole, not cut.
        LogInfoA("%s", std::string(3000, 'z'));
    }
    LogInfoA("dropped after the logger is gone");
    std::string name;
    std::string content = onlyLogFile(dir, &name);
    // The name is the prefix, an underscore, three two-digit fields and ".log".
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Launcher_\d\d-\d\d-\d\d\.log)"))) << name;
    std::string gbk = String("龍").toAnsi();
    std::string stamp = R"(\[\d\d:\d\d:\d\d\]:)";
    // regex_match must cover the whole content, so the file holds exactly these four lines, each a
    // stamp, its text and CR LF.
    EXPECT_TRUE(std::regex_match(
        content, std::regex(stamp + "Version Build Time:Jan  1 2026 10:00:00\r\n" + stamp +
                            "download file failed: " + gbk + "\\.pak\\[curl:22\\]\r\n" + stamp +
                            "a\\?b\r\n" + stamp + "z{3000}\r\n")));
}

TEST(Log, LevelLimitDropsLines) {
    TempDir dir;
    {
        // With -1 as the limit the info line is kept and the error line is dropped.
        LogWritter writer(dir.prefix() + u"log\\", u"L", -1, true);
        Logger logger(&writer);
        LogInfoA("kept");
        LogErrorA("dropped");
    }
    std::string content = onlyLogFile(dir);
    EXPECT_NE(content.find("kept"), std::string::npos);
    EXPECT_EQ(content.find("dropped"), std::string::npos);
}

TEST(Log, OldLogsAreDeletedAfterOneHour) {
    TempDir dir;
    dir.write("log/old.log", "x");
    dir.write("log/recent.log", "x");
    dir.write("log/old.txt", "x");
    age(dir, "log/old.log", 61);
    age(dir, "log/recent.log", 59);
    age(dir, "log/old.txt", 120);
    // Only ".log" files older than an hour are removed, during construction: 61 minutes goes, 59
    // stays, and a 120-minute ".txt" stays.
    LogWritter writer(dir.prefix() + u"log\\", u"L", 1, true);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/log/old.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/log/recent.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/log/old.txt"));
}

TEST(Log, ReopeningAppendsToTheSameFile) {
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        LogWritter writer(dir.prefix() + u"log\\", u"same", 1, true);
        Logger logger(&writer);
        LogInfoA("run %d", run);
    }
    // Both runs normally share one file (same second); when the second ticked over there
    // are two, each with its own line.
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/log")) {
        all += dir.read("log/" + e.path().filename().string());
    }
    EXPECT_NE(all.find("run 0"), std::string::npos);
    EXPECT_NE(all.find("run 1"), std::string::npos);
}

TEST(Log, WaitsForTheLauncherBeforeItToLetGoOfTheFile) {
    TempDir dir;
    std::unique_ptr<LogWritter> first =
        std::make_unique<LogWritter>(dir.prefix() + u"log\\", u"held", 1, true);
    ASSERT_TRUE(first->isOpen());
    // The first writer is freed after 300 ms. The second constructor must wait rather than give
    // up, because it is checked to be open afterwards.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.reset();
    });
    // Both are named after the same second, unless the clock ticked over in between.
    LogWritter second(dir.prefix() + u"log\\", u"held", 1, true);
    // Joining first ensures the first writer is gone before the second is checked.
    release.join();
    EXPECT_TRUE(second.isOpen());
}

TEST(Log, LinesFromSeveralThreadsNeverInterleave) {
    TempDir dir;
    {
        LogWritter writer(dir.prefix() + u"log\\", u"T", 1, true);
        Logger logger(&writer);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                // Four threads writing 500 lines each give 2000 lines.
                for (int i = 0; i < 500; ++i)
                    LogInfoA("%s", std::string(200, static_cast<char>('a' + t)));
            });
        }
        for (auto& th : threads) th.join();
    }
    std::string content = onlyLogFile(dir);
    std::regex line(R"(\[\d\d:\d\d:\d\d\]:(a{200}|b{200}|c{200}|d{200})\r\n)");
    size_t lines = 0;
    for (std::sregex_iterator it(content.begin(), content.end(), line), end; it != end; ++it) {
        ++lines;
    }
    EXPECT_EQ(lines, 2000u);
    // Each line is an 11-character stamp, 200 letters and CR LF, 213 bytes in all. A file of
    // exactly 2000 such lines has no torn or extra bytes.
    EXPECT_EQ(content.size(), 2000u * (11 + 200 + 2));
}

TEST(Log, UnwritableFolderDropsLinesQuietly) {
    // A folder under "\\proc" cannot be made, so the writer stays closed, and logging through it
    // must simply do nothing.
    LogWritter writer(u"\\proc\\no-such\\", u"x", 1, true);
    EXPECT_FALSE(writer.isOpen());
    Logger logger(&writer);
    LogInfoA("nothing happens");
}
