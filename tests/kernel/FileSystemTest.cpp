/*
 * Tests the file helpers on a temporary tree. listFiles gives sorted, backslash-separated relative
 * names, filtered by extension, and skips version-control and "AssetMgmt_data" folders. The path
 * helpers resolve names against programDir. makeDirs, copyFile, moveFile and deleteFile report
 * success as a bool. The shared default IFileSystem opens and releases streams. The platform
 * directory listing marks regular files as archive.
 */
#include <gtest/gtest.h>

#include "StringPrinter.h"
#include "TempDir.h"
#include "kernel/FileSystem.h"
#include "kernel/TextConstants.h"
#include "platform/Files.h"

TEST(FileSystem, ListFilesWalksSortedAndSkipsVersionControlFolders) {
    TempDir dir;
    dir.write("b.pak", "");
    dir.write("a", "");  // no dot: "*.*" still matches it
    dir.write("sub/z.pak", "");
    dir.write("sub/c.txt", "");
    // The filter is an extension in any case, not a part of the name.
    dir.write("sub/UP.PAK", "");
    dir.write("sub/base.pak.bak", "");
    dir.write("sub/trip.pakistan.jpg", "");
    // ".svn", a folder whose name starts with ".svn" even when nested ("x/.svn-base"), and
    // "AssetMgmt_data" are all skipped, so none of their files appear in any listing below.
    dir.write(".svn/entries.pak", "");
    dir.write("x/.svn-base/y.pak", "");
    dir.write("AssetMgmt_data/q.pak", "");
    // Windows lets only privileged users make links (Wine none): then the walk is checked
    // without one.
    std::error_code noLink;
    // The error_code form fails without throwing when links are not allowed. When the link exists,
    // the expected lists hold no "link\\" entries, so the walk must not descend through it.
    std::filesystem::create_symlink(dir.path() + "/sub", dir.path() + "/link", noLink);

    std::vector<String> all;
    // With an empty filter every file is listed. The sort is ordinal, so "sub\\UP.PAK" comes
    // before "sub\\base.pak.bak" because 'U' sorts before 'b'.
    listFiles(dir.prefix(), String(), all, String(), false);
    EXPECT_EQ(all, (std::vector<String>{"a", "b.pak", "sub\\UP.PAK", "sub\\base.pak.bak",
                                        "sub\\c.txt", "sub\\trip.pakistan.jpg", "sub\\z.pak"}));

    std::vector<String> paks;
    // ".pak" matches "UP.PAK" regardless of case, but not "base.pak.bak" or "trip.pakistan.jpg".
    listFiles(dir.prefix(), String(), paks, u".pak", false);
    EXPECT_EQ(paks, (std::vector<String>{"b.pak", "sub\\UP.PAK", "sub\\z.pak"}));

    std::vector<String> top;
    // A true last argument keeps the walk in the top folder, so nothing under "sub" appears.
    listFiles(dir.prefix(), String(), top, String(), true);
    EXPECT_EQ(top, (std::vector<String>{"a", "b.pak"}));

    std::vector<String> rel;
    // The second argument names a subfolder to start from, and the results keep it as a prefix.
    listFiles(dir.prefix(), u"sub", rel, u".txt", false);
    EXPECT_EQ(rel, (std::vector<String>{"sub\\c.txt"}));
}

TEST(FileSystem, PathsAndFolders) {
    // A relative name is appended to programDir plus "..\\..\\Data\\" and one more backslash. For
    // example, "a.txt" ends in "Data\\\\a.txt", with the doubled separator left as is.
    EXPECT_EQ(resolvePath(u"a.txt"), programDir() + u"..\\..\\Data\\\\a.txt");
    // Names starting with a backslash or a drive letter come back unchanged.
    EXPECT_EQ(resolvePath(u"\\abs\\a.txt"), String(u"\\abs\\a.txt"));
    EXPECT_EQ(resolvePath(u"C:\\a.txt"), String(u"C:\\a.txt"));
    EXPECT_TRUE(programDir().endsWith(u"\\"));
    // directoryOf keeps everything through the last separator of either kind, and fileNameOf keeps
    // what follows it.
    EXPECT_EQ(directoryOf(u"a\\b/c.pak"), String(u"a\\b/"));
    EXPECT_EQ(fileNameOf(u"a\\b/c.pak"), String(u"c.pak"));

    TempDir dir;
    // With false, the last component is taken as a file name: "one\\two" is made, but no
    // "file.bin" is.
    makeDirs(dir.prefix() + u"one\\two\\file.bin", false);
    EXPECT_TRUE(directoryExists(dir.prefix() + u"one\\two"));
    EXPECT_FALSE(fileExists(dir.prefix() + u"one\\two\\file.bin"));
    // With true, every component, "four" included, is made as a folder.
    EXPECT_TRUE(makeDirs(dir.prefix() + u"three\\four", true));
    EXPECT_TRUE(directoryExists(dir.prefix() + u"three\\four"));
    // A file where a folder should be stops the walk with the system's reason.
    dir.write("plain", "");
    platform::SysError err;
    // The optional third argument receives the system error when a component is a plain file.
    EXPECT_FALSE(makeDirs(dir.prefix() + u"plain\\five\\six", true, &err));
    EXPECT_NE(err.code, 0);

    dir.write("from.txt", "copy me");
    EXPECT_TRUE(copyFile(dir.prefix() + u"from.txt", dir.prefix() + u"to.txt", true));
    // The same call fails once "to.txt" exists.
    EXPECT_FALSE(copyFile(dir.prefix() + u"from.txt", dir.prefix() + u"to.txt", true));
    // The move succeeds even though "from.txt" still exists, and the result holds the moved
    // content.
    EXPECT_TRUE(moveFile(dir.prefix() + u"to.txt", dir.prefix() + u"from.txt"));
    EXPECT_EQ(dir.read("from.txt"), "copy me");
    EXPECT_TRUE(deleteFile(dir.prefix() + u"from.txt"));
    // Deleting a file that is already gone returns false.
    EXPECT_FALSE(deleteFile(dir.prefix() + u"from.txt"));
}

TEST(FileSystem, DefaultFileSystemOpensResolvedPaths) {
    IFileSystem* fs = getFileSystem();
    ASSERT_NE(fs, nullptr);
    // Every call returns the same instance.
    EXPECT_EQ(fs, getFileSystem());
    TempDir dir;
    String path = dir.prefix() + u"x.bin";
    // Mode 1 creates "x.bin" for writing. Releasing the stream closes it before isFile is checked.
    Stream* s = fs->open(path, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->write("12", 2));
    fs->release(s);
    EXPECT_TRUE(fs->isFile(path));
    EXPECT_FALSE(fs->isFile(dir.prefix()));
    // A missing file gives a null stream, and release accepts null.
    EXPECT_EQ(fs->openRead(dir.prefix() + u"none"), nullptr);
    fs->release(nullptr);
}

TEST(Platform, ListDirectoryMarksEveryRegularFileAsArchive) {
    TempDir dir;
    dir.write("f", "");
    std::filesystem::create_directory(dir.path() + "/d");
    std::vector<platform::DirEntry> entries;
    // The test relies on folder "d" being listed before file "f". Only the regular file is marked
    // archive.
    ASSERT_TRUE(platform::files().listDirectory(dir.path(), entries, nullptr));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_FALSE(entries[0].archive);
    EXPECT_TRUE(entries[1].archive);
}
