/*
 * Tests the launcher's handling of ".back" files in the program's folder, using the
 * InstallationTest fixture's temp folder, own program name and recorded log. One test checks that
 * each top-level ".back" file replaces its base name and that a failed rename is logged and left
 * in place. The other checks that a stale launcher ".back" is deleted only when present.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/StringPrinter.h"
#include "launcher/BackFiles.h"
#include "launcher/InstallationTest.h"

namespace {

class BackFilesTest : public InstallationTest {
protected:
    // Builds the path with "/" so it checks the real file system rather than the launcher's own
    // path form.
    bool exists(const std::string& rel) { return std::filesystem::exists(dir.path() + "/" + rel); }
};

}  // namespace

TEST_F(BackFilesTest, RenamesEveryBackFileOverItsName) {
    dir.write(own, "old launcher");
    dir.write(own + ".back", "new launcher");
    dir.write("zlib.so.back", "new library");
    dir.write("keep.txt", "kept");
    // A ".back" inside a subfolder is outside the folder that is searched and must stay.
    dir.write("sub/x.back", "not the program's folder");
    // A folder in the way makes the rename fail; the file waits for the next run.
    dir.write("blocked/inside", "");
    dir.write("blocked.back", "waits");

    RestoreBackFiles();
    EXPECT_EQ(dir.read(own), "new launcher");
    EXPECT_EQ(dir.read("zlib.so"), "new library");
    EXPECT_EQ(dir.read("keep.txt"), "kept");
    EXPECT_FALSE(exists(own + ".back"));
    EXPECT_FALSE(exists("zlib.so.back"));
    EXPECT_TRUE(exists("sub/x.back"));
    EXPECT_EQ(dir.read("blocked.back"), "waits");
    // A failed rename is logged with a trailing " fail" and the successful ones are logged without
    // it.
    EXPECT_EQ(log.lines, (std::vector<String>{u"rename " + dir.prefix() + u"blocked.back fail",
                                              u"rename " + dir.prefix() + ExeFileName() + u".back",
                                              u"rename " + dir.prefix() + u"zlib.so.back"}));
}

TEST_F(BackFilesTest, StaleLauncherBackIsDeleted) {
    DeleteStaleLauncherBack();
    // With no ".back" present nothing is deleted and nothing is logged.
    EXPECT_TRUE(log.lines.empty());
    dir.write(own + ".back", "stale");
    DeleteStaleLauncherBack();
    EXPECT_FALSE(exists(own + ".back"));
    EXPECT_EQ(log.lines, std::vector<String>{u"deleteFile:" + ExeFileName() + u".back\n"});
}
