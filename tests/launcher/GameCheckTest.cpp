/*
 * Checks that IsGameRunning reports the game only while some process holds the game executable
 * inside the installation folder. The three tests cover a missing or idle file, a copy of
 * /bin/sleep started under the game's name, and a shell that only keeps the file open. The fixture
 * inherits an installation pointed at a temporary folder and uses a Started helper to launch and
 * end processes. becomesRunning gives those processes time to appear.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "launcher/GameCheck.h"
#include "launcher/InstallationTest.h"
#include "platform/ProcessTestSupport.h"

namespace {

class GameCheckTest : public InstallationTest {
protected:
    // Other processes take a moment before they hold the file.
    static bool becomesRunning() {
        // 1000 tries at 10 ms each wait about ten seconds before the check counts as failed.
        for (int i = 0; i < 1000; ++i) {
            if (IsGameRunning(ExeDir()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // This is the path that RunningGameIsFound copies sleep to, inside the temporary installation.
    std::string game = dir.path() + "/bin/win64_dx11_release/velka2.exe";
    Started started;
};

}  // namespace

TEST_F(GameCheckTest, MissingOrIdleGameIsNotRunning) {
    EXPECT_FALSE(IsGameRunning(ExeDir()));
    dir.write("bin/win64_dx11_release/velka2.exe", "MZ");
    EXPECT_FALSE(IsGameRunning(ExeDir()));
    // The check must not change the file it inspects.
    EXPECT_EQ(dir.read("bin/win64_dx11_release/velka2.exe"), "MZ");
}

TEST_F(GameCheckTest, RunningGameIsFound) {
    std::filesystem::create_directories(dir.path() + "/bin/win64_dx11_release");
    // Copying sleep gives a real executable that runs under the game's file name.
    std::filesystem::copy_file("/bin/sleep", game);
    // "30" keeps the process alive far longer than the polling needs. It starts in the game's bin
    // folder.
    std::int64_t pid = started.start(game, "30", GameBinDir().toUtf8());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(becomesRunning());
    started.stop(pid);
    // Once stop returns, the game must no longer be reported as running.
    EXPECT_FALSE(IsGameRunning(ExeDir()));
}

// Wine keeps the game's file open without a lock, so opening it for writing succeeds.
TEST_F(GameCheckTest, FileHeldOpenByAnotherProcessCountsAsRunning) {
    dir.write("bin/win64_dx11_release/velka2.exe", "MZ");
    // "3<velka2.exe" opens the file for reading on descriptor 3, relative to the working folder.
    // exec hands that open descriptor on to sleep.
    std::int64_t pid =
        started.start("/bin/sh", "-c \"exec sleep 30 3<velka2.exe\"", GameBinDir().toUtf8());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(becomesRunning());
    started.stop(pid);
    EXPECT_FALSE(IsGameRunning(ExeDir()));
}
