/*
 * Checks the crash report from inside gtest death tests: each child process installs its handler,
 * crashes, and the parent then reads the report left in the temporary folder. The SIGSEGV case
 * sets up an earlier handler that exits with 42 before calling install, so the expected exit code
 * proves the report handler passes the signal on after writing. The SIGABRT case has no earlier
 * handler, so the child must still die by SIGABRT.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "kernel/TempDir.h"
#include "platform/CrashReport.h"
#include "platform/ProcessTestSupport.h"

namespace {

void exitWith42(int) {
    ::_exit(42);
}

void installPrevious(int sig) {
    struct sigaction action {};
    action.sa_handler = exitWith42;
    ::sigaction(sig, &action, nullptr);
}

}  // namespace

// Each case crashes a child process; the report survives in the shared folder.
TEST(CrashReport, FaultWritesReportAndReachesPreviousHandler) {
    TempDir dir;
    std::string old;
    // About 11,000 bytes of old text, longer than any new report, so the missing "old report"
    // check at the end proves the file is truncated and not just overwritten from its start.
    for (int i = 0; i < 1000; ++i) old += "old report\n";
    dir.write("Launcher.dmp", old);
    // A backslash path with a "bin\..\" step, which install must turn into the real file; the bin
    // folder is created next so that step resolves.
    std::string report = winDir(dir) + "bin\\..\\Launcher.dmp";
    std::filesystem::create_directory(dir.path() + "/bin");
    EXPECT_EXIT(
        {
            installPrevious(SIGSEGV);
            if (!platform::crashReport().install(report))
                ::_exit(1);
            *reinterpret_cast<volatile int*>(16) = 1;
        },
        ::testing::ExitedWithCode(42), "");
    std::string text = dir.read("Launcher.dmp");
    // The address line shows the faulting address 16 from the write above, zero-padded to 16 hex
    // digits.
    EXPECT_TRUE(text.starts_with("signal: 11 SIGSEGV\ncode: 1\naddress: 0x0000000000000010\n"))
        << text;
    EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
    EXPECT_EQ(text.find("old report"), std::string::npos);
}

TEST(CrashReport, SentSignalEndsInTheDefaultAction) {
    TempDir dir;
    std::string report = winDir(dir) + "Launcher.dmp";
    EXPECT_EXIT(
        {
            platform::crashReport().install(report);
            ::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // The report is written before the default action ends the process, so it is complete when the
    // parent reads it.
    EXPECT_TRUE(dir.read("Launcher.dmp").starts_with("signal: 6 SIGABRT\n"));
}
