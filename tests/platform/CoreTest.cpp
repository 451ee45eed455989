/*
 * Tests the platform layer's file, text-conversion, system, clock and module services against a
 * real temporary folder. The PlatformFiles fixture makes a fresh folder for each test, builds
 * paths in the program's backslash form and deletes the folder afterwards. Its write() helper
 * creates or overwrites files through the same files() interface under test. The checks cover
 * positional reads and truncation, the kind carried by failed opens, sorted listings with
 * non-ASCII names, millisecond write times, moves and copies, lossy UTF-8/UTF-16/ANSI conversion,
 * environment variables, thread ids, the clock and the module loader.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/System.h"
#include "support/TempFolder.h"

using platform::Access;
using platform::Disposition;
using platform::ErrorKind;
using platform::FileHandle;
using platform::files;
using platform::SysError;

namespace {

class PlatformFiles : public ::testing::Test {
protected:
    // fsPath turns the program's path form into a filesystem path, so the whole folder can be
    // removed.
    ~PlatformFiles() override { std::filesystem::remove_all(fsPath(m_dir)); }

    // A path in the program's form inside the folder.
    std::string at(const std::string& rel) const { return m_dir + "\\" + rel; }
    // An ASSERT here returns only from write(), not from the test that called it.
    void write(const std::string& rel, const std::string& content) {
        FileHandle f = files().open(at(rel), Access::Write, Disposition::CreateAlways, nullptr);
        ASSERT_NE(f, platform::kInvalidFile);
        ASSERT_TRUE(
            files().write(f, content.data(), static_cast<std::uint32_t>(content.size()), nullptr));
        ASSERT_TRUE(files().close(f, nullptr));
    }

    // Each test gets its own fixture and therefore its own folder.
    const std::string m_dir = makeTempFolder("velka2-platform-");
};

}  // namespace

TEST_F(PlatformFiles, PositionalReadsAndTruncationLeaveThePositionAlone) {
    write("f.bin", "0123456789");
    FileHandle f = files().open(at("f.bin"), Access::ReadWrite, Disposition::OpenExisting, nullptr);
    ASSERT_NE(f, platform::kInvalidFile);
    // The position is set to 2 first, so the checks below can show that readAt and truncate leave
    // it there.
    ASSERT_TRUE(files().seek(f, 2, nullptr));
    char buf[16] = {};
    std::uint32_t got = 0;
    // Eight bytes are asked for at offset 6 of a 10-byte file, so only 4 come back.
    ASSERT_TRUE(files().readAt(f, 6, buf, 8, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "6789");  // short at the end, not a failure
    ASSERT_TRUE(files().readAt(f, 50, buf, 4, &got, nullptr));
    EXPECT_EQ(got, 0u);  // beyond the end: nothing, not a failure
    EXPECT_EQ(files().tell(f), 2u);
    ASSERT_TRUE(files().truncate(f, 5, nullptr));
    EXPECT_EQ(files().tell(f), 2u);
    // The read starts at position 2 of the file, now cut to 5 bytes, so it returns "234".
    ASSERT_TRUE(files().read(f, buf, 16, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "234");
    ASSERT_TRUE(files().read(f, buf, 16, &got, nullptr));
    EXPECT_EQ(got, 0u);
    std::uint64_t size = 0;
    ASSERT_TRUE(files().size(f, &size, nullptr));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(files().close(f, nullptr));
}

TEST_F(PlatformFiles, FailuresCarryTheirKind) {
    write("held.bin", "x");
    // This write handle stays open during the cases, so the two cases on held.bin meet a file
    // already in use.
    FileHandle writer =
        files().open(at("held.bin"), Access::Write, Disposition::OpenExisting, nullptr);
    ASSERT_NE(writer, platform::kInvalidFile);
    struct Case {
        std::string path;
        Access access;
        Disposition disposition;
        ErrorKind kind;
    } cases[] = {
        {at("missing.bin"), Access::Read, Disposition::OpenExisting, ErrorKind::NotFound},
        {at("no\\such\\folder.bin"), Access::Write, Disposition::CreateAlways, ErrorKind::NotFound},
        {at("held.bin"), Access::Read, Disposition::OpenExisting, ErrorKind::SharingViolation},
        {at("held.bin"), Access::Write, Disposition::CreateAlways, ErrorKind::SharingViolation},
    };
    for (const Case& c : cases) {
        SysError err;
        EXPECT_EQ(files().open(c.path, c.access, c.disposition, &err), platform::kInvalidFile);
        EXPECT_EQ(err.kind, c.kind) << c.path << ": " << platform::describe(err);
        EXPECT_FALSE(platform::describe(err).empty());
    }
    files().close(writer, nullptr);
    std::vector<platform::DirEntry> entries;
    SysError err;
    EXPECT_FALSE(files().listDirectory(at("missing"), entries, &err));
    EXPECT_EQ(err.kind, ErrorKind::NotFound);
}

// The names are listed in byte order: 'o' is ASCII, 圖 begins with byte E5 and 資 with byte E8.
TEST_F(PlatformFiles, NamesTimesAndMoves) {
    write("資料.txt", "new");
    write("old.txt", "old");
    ASSERT_TRUE(files().createDirectory(at("圖片"), nullptr));
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(files().listDirectory(m_dir, entries, nullptr));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "old.txt");  // sorted by the UTF-8 bytes
    EXPECT_EQ(entries[1].name, "圖片");
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_EQ(entries[2].name, "資料.txt");

    // This is milliseconds since the epoch. It must round-trip exactly, milliseconds included.
    const std::int64_t stamp = 1700000000123;  // 2023-11-14, with milliseconds
    ASSERT_TRUE(files().setLastWriteTime(at("資料.txt"), stamp));
    std::int64_t ms = 0;
    ASSERT_TRUE(files().lastWriteTime(at("資料.txt"), &ms));
    EXPECT_EQ(ms, stamp);

    // The move replaces the existing old.txt, which then holds the 3 bytes of "new".
    ASSERT_TRUE(files().moveReplace(at("資料.txt"), at("old.txt"), nullptr));
    EXPECT_FALSE(files().exists(at("資料.txt")));
    std::uint64_t size = 0;
    ASSERT_TRUE(files().fileSize(at("old.txt"), &size));
    EXPECT_EQ(size, 3u);
    ASSERT_TRUE(files().copyFile(at("old.txt"), at("copy.txt"), true, nullptr));
    SysError err;
    // With the third argument true, copying onto an existing file fails. With false (next line)
    // the copy overwrites it.
    EXPECT_FALSE(files().copyFile(at("old.txt"), at("copy.txt"), true, &err));
    EXPECT_TRUE(files().copyFile(at("old.txt"), at("copy.txt"), false, nullptr));
    EXPECT_TRUE(files().isFile(at("copy.txt")));
    EXPECT_TRUE(files().isDirectory(at("圖片")));
    EXPECT_FALSE(files().removeFile(at("圖片"), nullptr));  // a folder is not a file
    EXPECT_TRUE(files().removeDirectory(at("圖片"), nullptr));
}

TEST(PlatformCodePage, Utf8AndUtf16) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } exact[] = {
        {"", u""},
        {"abc", u"abc"},
        {"龍城", u"龍城"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
    };
    for (const Case& c : exact) {
        EXPECT_EQ(platform::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(platform::utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // What cannot be read becomes "?" and the rest is kept.
    EXPECT_EQ(platform::utf8ToUtf16("a\xFF"
                                    "b"),
              u"a?b");
    // Each of the two bytes of the cut-short sequence becomes its own "?".
    EXPECT_EQ(platform::utf8ToUtf16("a\xE9\xBE"), u"a??");  // cut short
    EXPECT_EQ(platform::utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
    // The emoji is two UTF-16 units, and each becomes one "?".
    EXPECT_EQ(platform::utf16ToAnsi(u"\U0001F600."), "??.");  // not in code page 936
}

TEST(PlatformSystem, EnvironmentProgramAndThreads) {
    auto& sys = platform::system();
    ASSERT_TRUE(sys.setEnvironment("VELKA2_PLATFORM_TEST", "龍城 1"));
    std::string value;
    ASSERT_TRUE(sys.environment("VELKA2_PLATFORM_TEST", value));
    EXPECT_EQ(value, "龍城 1");
    EXPECT_FALSE(sys.environment("VELKA2_PLATFORM_TEST_UNSET", value));

    std::string self = sys.executablePath();
    EXPECT_NE(self.find("platform_core_tests"), std::string::npos) << self;
    EXPECT_EQ(self.find('/'), std::string::npos) << self;  // the program's path form

    std::uint64_t mine = sys.currentThreadId();
    std::uint64_t other = 0;
    // The id is read on another thread and compared against this thread's id, which must be stable
    // across calls.
    std::thread([&] { other = platform::system().currentThreadId(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, sys.currentThreadId());
}

TEST(PlatformSystem, ClockAndModules) {
    using namespace std::chrono;
    std::int64_t expected =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The platform clock must agree with std::chrono's system clock to within 60 seconds.
    EXPECT_NEAR(static_cast<double>(platform::clock().utcNowMs()), static_cast<double>(expected),
                60000.0);
    platform::LocalTime local;
    ASSERT_TRUE(platform::clock().localTime(local));
    EXPECT_GE(local.year, 2024);
    EXPECT_TRUE(local.month >= 1 && local.month <= 12);
    // Loading a missing module gives null, and asking a null module for a symbol also gives null.
    EXPECT_EQ(platform::modules().load("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(platform::modules().symbol(nullptr, "f"), nullptr);
}
