/*
 * Tests IniFile parsing, save layout, saving through a temporary file, and how save failures are
 * reported. loadText writes raw bytes into the temporary folder and loads them without creating
 * the file. Each save test checks that the old file survives a failure and that "config.ini.tmp"
 * is gone afterwards. The disk-full cases use FailingFiles to make one chosen file call fail with
 * a chosen errno.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "FailingFiles.h"
#include "kernel/StringPrinter.h"
#include "kernel/TempDir.h"
#include "launcher/IniFile.h"

namespace {

IniFile loadText(const TempDir& dir, const std::string& text) {
    dir.write("config.ini", text);
    // false means a missing file is not created; CreateIfMissingMakesAnEmptyFile shows the true
    // case.
    return IniFile(dir.prefix() + u"config.ini", false);
}

}  // namespace

TEST(IniFile, LoadingRules) {
    TempDir dir;
    // The text mixes CRLF and LF endings, a key before any header, a line with two '=', a line
    // with no '=', a value that looks like a header, and a repeated [server] header.
    std::string text =
        "orphan=1\n"
        "[server]\r\n"
        "  zone = 7 \r\n"
        "a=b=c\n"
        "word\n"
        "servername=[新]龍城\n"
        "[video]\n"
        "window=1\n"
        "[server]\n"
        "selectzone=3\n";
    // toAnsi stores the Chinese server name as code-page bytes, so loading must convert them back.
    IniFile ini = loadText(dir, String(text.c_str()).toAnsi());
    EXPECT_TRUE(ini.loaded());
    // A repeated header is listed once, in first-seen order.
    EXPECT_EQ(ini.sectionNames(), (std::vector<String>{"server", "video"}));
    // The second [server] header emptied the section: only selectzone survives.
    EXPECT_FALSE(ini.HasKey(u"server", u"zone"));
    EXPECT_EQ(ini.GetInt(u"server", u"selectzone", 0), 3);
    EXPECT_TRUE(ini.GetBool(u"video", u"window", false));
    // A missing section gives back the default.
    EXPECT_EQ(ini.GetInt(u"none", u"x", 42), 42);
    EXPECT_FALSE(ini.HasKey(u"server", u"orphan"));

    IniFile first = loadText(
        dir, String("[server]\n zone = 7 \na=b=c\nword\nservername=[新]龍城\nx=1\n").toAnsi());
    EXPECT_EQ(first.GetInt(u"server", u"zone", 0), 7);
    // A line with more than one '=' is dropped entirely.
    EXPECT_FALSE(first.HasKey(u"server", u"a"));
    EXPECT_TRUE(first.HasKey(u"server", u"word"));
    EXPECT_EQ(first.GetString(u"server", u"word"), String());
    // A value that looks like a header stays a value and does not swallow later keys.
    EXPECT_EQ(first.GetString(u"server", u"servername"), String("[新]龍城"));
    EXPECT_EQ(first.GetInt(u"server", u"x", 0), 1);
}

TEST(IniFile, SavingWritesSectionsInOrderAndKeysSorted) {
    TempDir dir;
    IniFile ini(dir.prefix() + u"config.ini", false);
    EXPECT_FALSE(ini.loaded());
    // Keys are set out of order on purpose, so the save must sort them.
    ini.SetInt(u"video", u"windowwidth", 1024);
    ini.SetInt(u"video", u"screenwidth", 1920);
    ini.SetString(u"server", u"servername", u"[新]龍城");
    ini.SetBool(u"server", u"entrytype", true);
    ASSERT_TRUE(ini.Save(dir.prefix() + u"config.ini").ok());
    // Sections keep their creation order (video before server), while keys inside a section come
    // out sorted. A true bool is written as 1.
    EXPECT_EQ(dir.read("config.ini"), String("[video]\nscreenwidth=1920\nwindowwidth=1024\n[server]"
                                             "\nentrytype=1\nservername=[新]龍城\n")
                                          .toAnsi());
    IniFile again(dir.prefix() + u"config.ini", false);
    EXPECT_EQ(again.GetString(u"server", u"servername"), String("[新]龍城"));
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/config.ini.tmp"));
}

TEST(IniFile, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    dir.write("config.ini", "[server]\nzone=1\n");
    IniFile ini(dir.prefix() + u"config.ini", false);
    ini.SetInt(u"server", u"zone", 2);
    // A folder in the temporary file's place makes the save fail.
    std::filesystem::create_directory(dir.path() + "/config.ini.tmp");
    EXPECT_FALSE(ini.Save(dir.prefix() + u"config.ini").ok());
    EXPECT_EQ(dir.read("config.ini"), "[server]\nzone=1\n");
    // A failed save keeps the new value in memory.
    EXPECT_EQ(ini.GetInt(u"server", u"zone", 0), 2);
}

TEST(IniFile, DiskFullOrRefusedRenameKeepsTheOldFileAndSaysWhy) {
    struct Case {
        FailingFiles::Call call;
        int errnoValue;
        Status::Kind kind;
        const char16_t* words;
    } cases[] = {
        {FailingFiles::Call::Write, ENOSPC, Status::Kind::DiskFull, u"No space left on device"},
        {FailingFiles::Call::Flush, EDQUOT, Status::Kind::DiskFull, u"quota"},
        {FailingFiles::Call::MoveReplace, EACCES, Status::Kind::IOError, u"Permission denied"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("config.ini", "[server]\nzone=1\n");
        IniFile ini(dir.prefix() + u"config.ini", false);
        ini.SetString(u"server", u"zone", String(std::u16string(4000, u'2')));
        // FailingFiles fails the given call once, for config.ini, with the given errno.
        FailingFiles failing(c.call, "config.ini", c.errnoValue);
        Status saved = ini.Save(dir.prefix() + u"config.ini");
        // ENOSPC and EDQUOT both become DiskFull, while a refused replace becomes IOError.
        EXPECT_EQ(saved.kind(), c.kind) << saved.toString().toUtf8();
        // The message must contain the system's text for the errno, compared without regard to
        // case.
        EXPECT_TRUE(saved.message().toLower().contains(String(c.words).toLower()))
            << saved.toString().toUtf8();
        EXPECT_EQ(failing.failures(), 1);
        EXPECT_EQ(dir.read("config.ini"), "[server]\nzone=1\n");
        // The temporary file is removed even when the save fails.
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/config.ini.tmp"));
    }
}

TEST(IniFile, CreateIfMissingMakesAnEmptyFile) {
    TempDir dir;
    IniFile ini(dir.prefix() + u"new.ini", true);
    // A newly created empty file counts as loaded.
    EXPECT_TRUE(ini.loaded());
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/new.ini"));
}
