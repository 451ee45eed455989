#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kernel/StringPrinter.h"
#include "launcher/InstallationTest.h"
#include "launcher/ProcessStart.h"
#include "platform/Files.h"
#include "platform/ProcessTestSupport.h"

namespace {

// Programs in the installation are scripts that write down who ran, where, and with which
// arguments.
class ProcessStartTest : public InstallationTest {
protected:
    void script(const std::string& rel, const std::string& who) {
        dir.write(rel, "#!/bin/sh\nprintf '%s\\n' " + who + " \"$(pwd -P)\" \"$@\" > " +
                           dir.path() + "/ran.part\nmv " + dir.path() + "/ran.part " + dir.path() +
                           "/ran.txt\n");
        ::chmod((dir.path() + "/" + rel).c_str(), 0755);
    }
    std::vector<std::string> ran() {
        EXPECT_TRUE(waitForFile(dir.path() + "/ran.txt"));
        return splitLines(dir.read("ran.txt"));
    }
};

}  // namespace

TEST_F(ProcessStartTest, GameGetsItsFolderAndParameters) {
    script("bin/win64_dx11_release/velka2.exe", "game");
    String line;
    ASSERT_TRUE(
        StartProcess(GameBinDir(), GameExeName, false, LaunchToken + u" --brenna 7", &line));
    EXPECT_EQ(ran(), (std::vector<std::string>{"game", dir.path() + "/bin/win64_dx11_release",
                                               LaunchToken.toUtf8(), "--brenna", "7"}));
    EXPECT_EQ(line, u"begin process:" + GameBinDir() + u"velka2.exe");
    EXPECT_EQ(log.lines, std::vector<String>{line});
}

// The exit-time rename has already moved "<own>.back" over "<own>" when the restart that
// asked for the ".back" file is started.
TEST_F(ProcessStartTest, RestartStartsWhicheverLauncherFileExists) {
    script(own, "renamed");
    String line;
    ASSERT_TRUE(
        StartProcess(ExeDir(), ExeFileName() + u".back", true, u"restart --brenna 7", &line));
    EXPECT_EQ(ran(), (std::vector<std::string>{"renamed", dir.path(), "restart", "--brenna", "7"}));
    EXPECT_EQ(line, u"begin process:" + ExeDir() + ExeFileName());

    std::filesystem::remove(dir.path() + "/ran.txt");
    script(own + ".back", "back");
    ASSERT_TRUE(StartProcess(ExeDir(), ExeFileName(), false, u"restart ", &line));
    EXPECT_EQ(ran(), (std::vector<std::string>{"back", dir.path(), "restart"}));
    EXPECT_EQ(line, u"begin process:" + ExeDir() + ExeFileName() + u".back");
}

// The log keeps its line; the player also sees the real path and what the code means.
TEST_F(ProcessStartTest, FailureIsReportedWithTheSystemsCode) {
    String line;
    EXPECT_FALSE(StartProcess(GameBinDir(), GameExeName, false, LaunchToken, &line));
    const String logged = u"begin process:" + GameBinDir() + u"velka2.exe error:2";
    EXPECT_EQ(log.lines, std::vector<String>{logged});
    const std::string native = platform::files().nativePath((GameBinDir() + GameExeName).toUtf8());
    EXPECT_EQ(native.find('\\'), std::string::npos) << native;
    EXPECT_EQ(line, logged + String::fromUtf8(" (" + native + ": No such file or directory)"));
}
