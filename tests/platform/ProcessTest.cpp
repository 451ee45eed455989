/*
 * Checks the process layer: splitCommandLine, which follows Windows command line rules; start,
 * which takes a backslash program path and working folder, gives the child a plain environment,
 * and runs .exe files through wine found on PATH; and isFileInUse, which must notice files that
 * are open, mapped, executed or named on a command line. ProcessProbe, started as PROCESS_PROBE
 * through the Started helper, reports what it received or holds a file until it is killed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "kernel/TempDir.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ProcessTestSupport.h"

namespace {

using Args = std::vector<std::string>;

}  // namespace

TEST(Process, SplitsLikeAWindowsCommandLine) {
    struct Case {
        const char* text;
        Args args;
    };
    // Backslashes stay literal unless a quote follows them. 2n backslashes before a quote give n
    // backslashes and the quote opens or closes a part; 2n+1 give n backslashes and a literal
    // quote. For example, a\\\"b gives a\"b, and a\\\\"b c" gives a\\b c.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"vgbs={6R4U} --brenna 17", {"vgbs={6R4U}", "--brenna", "17"}},
        {"  a\t b  ", {"a", "b"}},
        {R"("abc" d e)", {"abc", "d", "e"}},
        {R"("a b" "" c)", {"a b", "", "c"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
        {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"(C:\game\ "D:\my dir\\" x)", {R"(C:\game\)", R"(D:\my dir\)", "x"}},
        {R"(\"quoted\")", {R"("quoted")"}},
        // Doubled quotes: inside a quoted part they give one quote and end the part.
        {R"("a""b c" d)", {R"(a"b)", "c d"}},
        {R"(a"b"" c d)", {R"(ab")", "c", "d"}},
        {R"(""" x)", {R"(")", "x"}},
        {R"("unterminated part)", {"unterminated part"}},
    };
    // Printing the input shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(platform::splitCommandLine(c.text), c.args) << c.text;
}

TEST(Process, StartedProgramGetsFolderArgumentsAndNothingElse) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/work dir");
    // What a careless parent would hand down: a descriptor without close-on-exec, an
    // ignored SIGPIPE and a blocked signal.
    int leaked = ::open(dir.path().c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    struct sigaction ignore {
    }, oldPipe{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);

    Started started;
    // The probe skips "report out.txt" when listing arguments, so the expected args are "a b",
    // c"d, where the backslash escapes the quote, and e\\f, whose backslashes stay because no
    // quote follows them. out.txt is relative, so it lands in the working folder.
    std::int64_t pid = started.start(PROCESS_PROBE, R"(report out.txt "a b" c\"d e\\f)",
                                     winDir(dir) + "work dir\\");
    ::close(leaked);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    // The parent's changes are undone right after start, before this check, since only start has
    // to see them.
    ASSERT_GT(pid, 0);
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);

    // The probe writes the report under a temporary name and renames it, so once the child has
    // been reaped the file is whole.
    std::string report = dir.read("work dir/out.txt");
    std::vector<std::string> expected = {"cwd " + dir.path() + "/work dir",
                                         "arg a b",
                                         R"(arg c"d)",
                                         R"(arg e\\f)",
                                         "fd 0",
                                         "fd 1",
                                         "fd 2"};
    // Only fds 0 to 2 and no "blocked" or "ignored" lines: the leaked descriptor is closed and the
    // SIGPIPE and SIGUSR1 settings are reset for the child.
    EXPECT_EQ(splitLines(report), expected) << report;
}

TEST(Process, RunsWindowsProgramsThroughWine) {
    TempDir dir;
    dir.write("game/velka2.exe", "MZ\x90");
    // A stand-in for wine that records what it was asked to run, in the folder it ran in.
    dir.write("bin/wine",
              "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > wine.txt.part\n"
              "mv wine.txt.part wine.txt\n");
    ::chmod((dir.path() + "/bin/wine").c_str(), 0755);
    {
        ScopedEnv path("PATH", dir.path() + "/bin:/usr/bin:/bin");
        Started started;
        std::int64_t pid = started.start(winDir(dir) + "game\\velka2.exe", "vgbs=1 --brenna 7",
                                         winDir(dir) + "game\\");
        ASSERT_GT(pid, 0);
        ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
        // wine runs in the game folder and gets the program's path with forward slashes, followed
        // by the split parameters.
        EXPECT_EQ(splitLines(dir.read("game/wine.txt")),
                  (Args{dir.path() + "/game", dir.path() + "/game/velka2.exe", "vgbs=1", "--brenna",
                        "7"}));
    }
    {
        // With no wine on PATH, the existing .exe cannot be run, so start fails with ENOEXEC and
        // not NotFound.
        ScopedEnv path("PATH", dir.path() + "/game");
        platform::SysError err;
        EXPECT_FALSE(platform::process().start(winDir(dir) + "game\\velka2.exe", "",
                                               winDir(dir) + "game\\", false, nullptr, &err));
        EXPECT_EQ(err.code, ENOEXEC);
    }
    platform::SysError err;
    EXPECT_FALSE(platform::process().start(winDir(dir) + "game\\missing.exe", "",
                                           winDir(dir) + "game\\", false, nullptr, &err));
    // A program file that does not exist is reported as NotFound.
    EXPECT_EQ(err.kind, platform::ErrorKind::NotFound);
}

TEST(Process, FileInUseByRunningProgramLockOrOtherProcess) {
    TempDir dir;
    dir.write("data.pak", "pack");
    std::string pak = winDir(dir) + "data.pak";
    platform::Process& process = platform::process();
    // A missing file, a file nobody has open, and a folder all count as not in use.
    EXPECT_FALSE(process.isFileInUse(winDir(dir) + "missing.exe"));
    EXPECT_FALSE(process.isFileInUse(pak));
    EXPECT_FALSE(process.isFileInUse(dir.path()));

    // Locked by a writer (this process's own open counts: it is another open file).
    platform::FileHandle writer = platform::files().open(
        pak, platform::Access::Write, platform::Disposition::OpenExisting, nullptr);
    ASSERT_NE(writer, platform::kInvalidFile);
    EXPECT_TRUE(process.isFileInUse(pak));
    platform::files().close(writer, nullptr);
    EXPECT_FALSE(process.isFileInUse(pak));

    // Executed: a copy of the probe runs from the file.
    std::filesystem::copy_file(PROCESS_PROBE, dir.path() + "/velka2.exe");
    std::string exe = winDir(dir) + "velka2.exe";
    Started started;
    // In "name" mode the probe opens nothing, so only running from velka2.exe can make that file
    // count as in use.
    std::int64_t running = started.start(exe, "hold name running.txt", winDir(dir));
    ASSERT_TRUE(waitForFile(dir.path() + "/running.txt"));
    EXPECT_TRUE(process.isFileInUse(exe));
    // stop kills and reaps the probe, so the file is no longer in use right after.
    started.stop(running);
    EXPECT_FALSE(process.isFileInUse(exe));

    // Held without a lock, as Wine does: mapped, open, or named on the command line in
    // Wine's drive form. Only the last names it on its command line.
    std::string winePath = "Z:" + dir.path() + "/data.pak";
    // Gives Z: followed by the file's full path with backslashes.
    std::replace(winePath.begin(), winePath.end(), '/', '\\');
    ScopedEnv probeFile("PROBE_FILE", dir.path() + "/data.pak");
    for (const std::string& params : Args{"hold map map.ready", "hold open open.ready",
                                          "hold name name.ready \"" + winePath + "\""}) {
        // The third word is the ready file's name, split with the same rules the program itself
        // uses.
        std::string ready = platform::splitCommandLine(params)[2];
        std::int64_t pid = started.start(PROCESS_PROBE, params, winDir(dir));
        ASSERT_TRUE(waitForFile(dir.path() + "/" + ready)) << params;
        EXPECT_TRUE(process.isFileInUse(pak)) << params;
        started.stop(pid);
        EXPECT_FALSE(process.isFileInUse(pak)) << params;
    }
}
