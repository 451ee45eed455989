// The real Launcher program in its console front end against the real patchserver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "PatchFixture.h"
#include "TestServer.h"
#include "pack/xWinInPack.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Whole buffers, not characters: the launcher binaries are tens of megabytes.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts a program with the given extra environment, its output going to files in outDir;
// its pid, or -1.
pid_t startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outDir) {
    // The extra variables replace those of the same name.
    auto named = [&](const std::string& entry) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(env.begin(), env.end(),
                           [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    };
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        if (!named(*e))
            envs.emplace_back(*e);
    }
    for (const auto& e : env) envs.push_back(e);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = outDir + "/stdout.txt", err = outDir + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a program started by startProgram; after `limit` it is killed.
Result finishProgram(pid_t pid, const std::string& outDir,
                     std::chrono::seconds limit = std::chrono::seconds(120)) {
    Result r;
    if (pid < 0)
        return r;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outDir + "/stdout.txt");
    r.err = readFile(outDir + "/stderr.txt");
    return r;
}

// Runs a program to its end with the given extra environment, capturing its output.
Result runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& outDir) {
    return finishProgram(startProgram(argv, env, outDir), outDir);
}

bool waitForFile(const std::string& path, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path) && fs::file_size(path) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The strings as a null-terminated array for exec; valid while the strings are.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& text : strings) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// A program on a pseudo-terminal of its own: its standard input, output and error are that
// one terminal, as when a player starts it from a shell.
class TerminalRun {
public:
    TerminalRun(std::vector<std::string> argv, std::vector<std::string> env) {
        std::vector<char*> args = pointers(argv), envp = pointers(env);
        m_pid = ::forkpty(&m_terminal, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }
    ~TerminalRun() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_terminal >= 0)
            ::close(m_terminal);
    }

    bool started() const { return m_pid > 0; }
    // Everything the program wrote to the terminal so far, control sequences included.
    const std::string& shown() const { return m_shown; }

    // Reads what the program shows until text appears; false when the time ran out first.
    bool readUntil(const std::string& text, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_shown.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline || !readSome(100))
                return false;
        }
        return true;
    }

    bool type(const std::string& keys) {
        return ::write(m_terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // Waits for the program's end, reading on so that a full terminal never holds it up;
    // its wait status, or nothing when it was still running after limit (it is killed then).
    std::optional<int> wait(std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            if (!readSome(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_exited = true;
        // What the program wrote just before its end is still in the terminal.
        while (readSome(0)) {
        }
        return status;
    }

private:
    // One read, waiting up to timeoutMs for output. False at the terminal's end; a wait that
    // saw no output is false only when there was no wait (nothing left to drain).
    bool readSome(int timeoutMs) {
        pollfd input{m_terminal, POLLIN, 0};
        char buffer[512];
        if (::poll(&input, 1, timeoutMs) <= 0)
            return timeoutMs > 0;
        ssize_t n = ::read(m_terminal, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_shown.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_terminal = -1;
    bool m_exited = false;
    std::string m_shown;
};

// The lines a terminal ends up showing for this output: a carriage return goes back to the
// start of the line and "ESC [K" erases from there to its end, as the status line uses them.
std::vector<std::string> screenLines(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    size_t column = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (output.compare(i, 3, "\x1b[K") == 0) {
            line.resize(column);
            i += 2;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

class LauncherProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = PatchFixture::FreePort();
        address = "127.0.0.1:" + std::to_string(port);
        fx.PublishServerList(address, "zone1");
        fx.PublishVersionText("v1");
        fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}, {"a2.txt", "two"}}, false, true,
                       false);
        fx.PublishFileList("zone1", {"data/a.pak"});
        // The installation: the launcher and a game that records how it was started.
        fs::copy_file(VELKA2_LAUNCHER_BINARY, fx.installPath("Launcher"));
        std::string game = fx.installPath("bin/win64_dx11_release/velka2.exe");
        fs::create_directories(fs::path(game).parent_path());
        std::ofstream(game) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(pwd)/started.txt\"\n";
        fs::permissions(game, fs::perms::owner_all);
        startServer();
    }

    void TearDown() override { stopServer(); }

    void startServer() {
        std::string root = fx.root().path() + "/patch";
        std::string listen = address;
        const char* argv[] = {
            VELKA2_PATCHSERVER_BINARY, "--root", root.c_str(), "--listen", listen.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(
            posix_spawn(&server, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 100; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            if (up)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "patchserver did not start";
    }

    void stopServer() {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
            server = 0;
        }
    }

    // wrapper: a program and its arguments that run the launcher (prlimit).
    Result launch(std::vector<std::string> extraArgs = {}, std::vector<std::string> wrapper = {}) {
        std::vector<std::string> argv = wrapper;
        argv.push_back(fx.installPath("Launcher"));
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        std::string sources = "VELKA2_SERVERLIST_SOURCES=" + address + ",srv;" + address + ",srv";
        return runProgram(argv, {sources, "VELKA2_UI=console"}, fx.root().path());
    }

    std::string started() { return fx.installPath("bin/win64_dx11_release/started.txt"); }

    // This process's environment, then the console and the test server as the sources.
    std::vector<std::string> consoleEnvironment() const {
        std::vector<std::string> env{"VELKA2_UI=console", "VELKA2_SERVERLIST_SOURCES=" + address +
                                                              ",srv;" + address + ",srv"};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        return env;
    }

    PatchFixture fx;
    uint16_t port = 0;
    std::string address;
    pid_t server = 0;
};

const std::string kToken = "vgbs={6R4U4R09-8L8R-0C4F-6L84-V79W28H7U1M9}";

TEST_F(LauncherProcessTest, FreshInstallationThenAnIncrementalUpdate) {
    Result r = launch({"--brenna", "ch7"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    EXPECT_EQ(readFile(started()), kToken + "|--brenna|ch7|");
    EXPECT_NE(r.out.find("Zone: 1"), std::string::npos) << r.out;
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
    EXPECT_TRUE(fs::exists(fx.installPath("log")));

    fs::remove(started());
    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}, {"a2.txt", "two, changed"}}, false, true,
                   false);
    fx.PublishFileList("zone1", {"data/a.pak"});
    r = launch();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    EXPECT_EQ(readFile(started()), kToken + "|");
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
    EXPECT_NE(r.out.find("\n1 file updated; starting the game\n"), std::string::npos) << r.out;

    // Nothing to do: the run says so in its last line.
    r = launch();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("\nUp to date; starting the game\n")) << r.out;
}

TEST_F(LauncherProcessTest, SelfUpdateRestartsTheNewLauncher) {
    // The new launcher: the same program with one byte more, so that its checksum differs.
    std::string newLauncher = readFile(VELKA2_LAUNCHER_BINARY) + std::string(1, '\0');
    fx.PublishPack("zone1/must.unpack", {{"Launcher", newLauncher}}, true);
    fx.PublishFileList("zone1", {"data/a.pak", "must.unpack"});
    Result r = launch({"--brenna", "ch7"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The restarted launcher finishes the update and starts the game.
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(30)));
    EXPECT_EQ(readFile(started()), kToken + "|--brenna|ch7|");
    EXPECT_EQ(readFile(fx.installPath("Launcher")), newLauncher);
    EXPECT_FALSE(fs::exists(fx.installPath("Launcher.back")));
    EXPECT_NE(r.out.find("restarting the launcher"), std::string::npos) << r.out;
    // Until the restart the status says that the launcher restarts, not how its download went.
    EXPECT_NE(r.out.find("等待重啟本應用程序  [##########..........]  50%\n1 file updated; "
                         "restarting"),
              std::string::npos)
        << r.out;
}

// A reader of the output that went away (`Launcher | head -1`) does not end the run.
TEST_F(LauncherProcessTest, ClosedOutputPipeDoesNotEndTheRun) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string launcher = fx.installPath("Launcher");
    std::string err = fx.root().path() + "/stderr.txt";
    std::vector<std::string> env = consoleEnvironment();
    std::vector<char*> envp = pointers(env);
    char* argv[] = {launcher.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(err);
    EXPECT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
}

TEST_F(LauncherProcessTest, FailedServerListEndsWithTheErrorAndExitOne) {
    stopServer();
    Result r = launch();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("服務器列表下載失敗，請檢查網絡，並重新啟動下載器。"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(started()));
}

TEST_F(LauncherProcessTest, ZoneMissingFromTheListBecomesTheDefaultZone) {
    std::ofstream(fx.installPath("config.ini")) << "[server]\nzone=99\nselectzone=99\n";
    Result r = launch();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Zone: 1"), std::string::npos) << r.out;
    EXPECT_NE(readFile(fx.installPath("config.ini")).find("loginaddress=10.0.0.1"),
              std::string::npos);
}

// --version and --help answer wherever they stand, before any run begins.
TEST_F(LauncherProcessTest, VersionAndHelpAnswerWhereverTheyStand) {
    struct Case {
        std::vector<std::string> args;
        const char* begins;
    } cases[] = {
        {{"--version"}, "Launcher "},
        {{"-x", "extra", "--version"}, "Launcher "},
        {{"--help", "extra"}, "Usage: Launcher"},
        {{"restart", "-x", "--help"}, "Usage: Launcher"},
    };
    for (const Case& c : cases) {
        Result r = launch(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << r.out;
    }
    EXPECT_FALSE(fs::exists(fx.installPath("log")));
    EXPECT_FALSE(fs::exists(started()));
}

TEST_F(LauncherProcessTest, ZoneChosenOnTheCommandLine) {
    std::ofstream(fx.installPath("config.ini")) << "[server]\nzone=99\nselectzone=99\n";
    Result bad = launch({"--zone", "first"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--zone wants a zone id"), std::string::npos) << bad.err;

    Result missing = launch({"--zone", "5"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no zone 5 in the server list"), std::string::npos) << missing.err;
    EXPECT_NE(missing.out.find("      id  name"), std::string::npos) << missing.out;
    EXPECT_FALSE(fs::exists(started()));

    Result r = launch({"-x", "--zone", "1", "extra"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  *    1  "), std::string::npos) << r.out;
    // Saved as a choice in the window is: its realid, its id and its name.
    std::string config = readFile(fx.installPath("config.ini"));
    EXPECT_NE(config.find("zone=7"), std::string::npos) << config;
    EXPECT_NE(config.find("selectzone=1"), std::string::npos) << config;
    EXPECT_NE(config.find("servername=" + String(u"龍城").toAnsi()), std::string::npos);
    std::string logs;
    for (const auto& entry : fs::directory_iterator(fx.installPath("log")))
        logs += readFile(entry.path());
    EXPECT_NE(logs.find("ignored arguments: -x extra"), std::string::npos) << logs;
}

TEST_F(LauncherProcessTest, GameThatCannotStartEndsWithExitOne) {
    fs::remove(fx.installPath("bin/win64_dx11_release/velka2.exe"));
    Result r = launch();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("begin process:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error:2 (" + fx.installPath("bin/win64_dx11_release/velka2.exe") +
                         ": No such file or directory)"),
              std::string::npos)
        << r.err;
}

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The output of a shell command line, or empty when it failed.
std::string commandOutput(const std::string& line) {
    std::string out;
    if (FILE* p = ::popen(line.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        if (::pclose(p) != 0)
            out.clear();
    }
    return out;
}

// A folder that cannot be written, even by the superuser: a read-only file system mounted on
// it, or without the superuser its permissions. Empty reason when neither can be had here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : m_path(path) {
        fs::create_directories(path);
        if (::geteuid() != 0) {
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
            m_reason = "Permission denied";
        } else if (std::system(("mount -t tmpfs -o ro,size=64k tmpfs '" + path + "' 2>/dev/null")
                                   .c_str()) == 0) {
            m_mounted = true;
            m_reason = "Read-only file system";
        }
    }
    ~ReadOnlyFolder() {
        if (m_mounted)
            (void)!std::system(("umount '" + m_path + "'").c_str());
        else
            fs::permissions(m_path, fs::perms::owner_all);
    }
    // The system's words for a refused write.
    const std::string& reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
    bool m_mounted = false;
};

// A file of the installation that cannot be written: the status text stays, and one line
// more names the first such file with the system's reason and where the log is, or that
// there is none.
TEST_F(LauncherProcessTest, LocalFailuresAreNamedWithTheirReason) {
    std::string prlimit = commandOutput("command -v prlimit");
    if (!prlimit.empty()) {
        // A pack beyond the limit on file size the launcher runs under, as on a full disk.
        std::string big(300000, '\0');
        uint32_t x = 7;
        for (char& c : big) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
        fx.PublishPack("zone1/data/a.pak", {{"a1.txt", big}}, false, true, false);
        fx.PublishFileList("zone1", {"data/a.pak"});
        Result r = launch({}, {prlimit.substr(0, prlimit.find('\n')), "--fsize=200000"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("部分文件更新失敗，請檢查網絡後重試。\nvelka2: "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("velka2: cannot write data\\a.pak: File too large (log: " +
                             fx.installPath("log/")),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(started()));
        fs::remove_all(fx.installPath("data"));
    }

    ReadOnlyFolder data(fx.installPath("data")), log(fx.installPath("log"));
    if (data.reason().empty())
        GTEST_SKIP() << "no read-only folder can be made here";
    Result r = launch();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("velka2: no log is written: cannot open " + fx.installPath("log/") +
                         "Launcher_"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(": " + log.reason() + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("部分文件更新失敗，請檢查網絡後重試。\nvelka2: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("velka2: cannot write data\\a.pak: " + data.reason() +
                         " (no log was written)\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(started()));

    // A pack whose folder cannot be made: the folder's reason, not the missing folder's.
    fx.PublishPack("zone1/data/sub/b.pak", {{"b1.txt", "b"}}, false, true, false);
    fx.PublishFileList("zone1", {"data/sub/b.pak"});
    r = launch();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("velka2: cannot write data\\sub\\b.pak: " + data.reason() +
                         " (no log was written)\n"),
              std::string::npos)
        << r.err;
}

// An X server of its own for one test. Its display number is chosen here, not by the server
// (-displayfd): two servers that start together may both take the first free number, and one
// then loses its clients. A number whose lock another server holds is refused; the next is
// tried.
class VirtualDisplay {
public:
    VirtualDisplay() {
        for (int attempt = 0; attempt < 20 && m_name.empty(); ++attempt) {
            int number = 100 + (::getpid() * 13 + attempt) % 800;
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (fs::exists(lock))
                continue;
            std::string name = ":" + std::to_string(number);
            const char* argv[] = {"Xvfb",         name.c_str(), "-screen", "0",
                                  "1920x1080x24", "-nolisten",  "tcp",     nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = -1;
            if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) !=
                0)
                pid = -1;
            posix_spawn_file_actions_destroy(&actions);
            if (pid <= 0)
                return;
            // Ours once its lock names it and it takes connections; a server that lost the
            // number to another one has ended by itself.
            auto ours = [&] {
                return std::atoi(readFile(lock).c_str()) == pid &&
                       !commandOutput("DISPLAY=" + name + " xdotool getdisplaygeometry").empty();
            };
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            pid_t ended = 0;
            while (std::chrono::steady_clock::now() < deadline &&
                   (ended = ::waitpid(pid, nullptr, WNOHANG)) == 0) {
                if (ours()) {
                    m_pid = pid;
                    m_name = name;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (ended == 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }
    ~VirtualDisplay() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return m_name; }
    // Runs an X client command line against this display.
    std::string run(const std::string& line) const {
        return commandOutput("DISPLAY=" + m_name + " " + line);
    }
    // The first window of this title, once it has appeared (within 30 s). Asked again and
    // again: a search fails outright when a window it walks disappears meanwhile, as the
    // browser engine's passing windows do.
    std::string findWindow(const std::string& title) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string id = run("xdotool search --name '^" + title + "$' 2>/dev/null");
            if (!id.empty())
                return id.substr(0, id.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry geometry(const std::string& window) const {
        std::string shell = run("xdotool getwindowgeometry --shell " + window);
        auto value = [&](const std::string& key) {
            size_t at = shell.find(key + "=");
            return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size() + 1);
        };
        return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    }
    // A left click at a point of the screen.
    void click(int x, int y) const {
        run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

bool waitForLogLine(const std::string& logDir, const std::string& text,
                    std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(logDir)) {
            for (const auto& entry : fs::directory_iterator(logDir)) {
                if (readFile(entry.path().string()).find(text) != std::string::npos)
                    return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Starts the real Launcher with its window on the display and its lists from base, and waits
// until the window shows and the server list has arrived: the window's id, empty on failure.
std::string openWindow(const PatchFixture& fx, const VirtualDisplay& display,
                       const std::string& base, std::vector<std::string> env, pid_t& launcher) {
    env.push_back("VELKA2_SERVERLIST_SOURCES=" + base + ",srv;" + base + ",srv");
    env.push_back("DISPLAY=" + display.name());
    env.push_back("QT_QPA_PLATFORM=xcb");
    // The browser engine's and the display libraries' own allocations trip these checks in
    // sanitizer builds (D-Bus keeps a buffer to the end).
    env.push_back(
        "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0");
    launcher = startProgram({fx.installPath("Launcher")}, env, fx.root().path());
    if (launcher <= 0) {
        ADD_FAILURE() << "Launcher did not start";
        return {};
    }
    std::string window = display.findWindow("Velka2");
    if (window.empty()) {
        ADD_FAILURE() << finishProgram(launcher, fx.root().path(), std::chrono::seconds(1)).err;
        return {};
    }
    if (!waitForLogLine(fx.installPath("log"), "OnFSListDown", std::chrono::seconds(30))) {
        ADD_FAILURE() << "the server list did not arrive";
        return {};
    }
    return window;
}

TEST_F(LauncherProcessTest, EntryTypeWithoutARunningLauncherExitsOne) {
    Result r = runProgram({fx.installPath("Launcher"), "--entrytype", "2"}, {}, fx.root().path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no launcher is running from"), std::string::npos) << r.err;
    r = runProgram({fx.installPath("Launcher"), "--entrytype", "two"}, {}, fx.root().path());
    EXPECT_EQ(r.status, 2);
}

// The real program with a display: the window opens, the list arrives, the zone page and
// the settings dialog are shown, and a real Return key starts the update and the game.
TEST_F(LauncherProcessTest, WindowUnderXvfbStartsTheGameOnReturn) {
    if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("import"))
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    std::ofstream(fx.patchPath("news.html"))
        << "<html><body style='background:#141822;color:#E6EAF0;font-family:sans-serif'>"
           "<h1>Velka2</h1><p>Patch notes of the test server.</p></body></html>";
    std::string shots = VELKA2_SCREENSHOT_DIR;
    fs::create_directories(shots);

    pid_t launcher = -1;
    std::string window = openWindow(fx, display, address,
                                    {"VELKA2_NEWS_URL=http://" + address + "/news.html",
                                     "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"},
                                    launcher);
    ASSERT_FALSE(window.empty());

    // Another launcher of the same installation tells this one the network entry.
    Result entry =
        runProgram({fx.installPath("Launcher"), "--entrytype", "2"}, {}, fx.installPath("log"));
    EXPECT_EQ(entry.status, 0) << entry.err;

    auto [x, y, w, h] = display.geometry(window);
    ASSERT_EQ(w, 1780);
    ASSERT_EQ(h, 904);
    std::string crop = " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                       std::to_string(x) + "+" + std::to_string(y) + " +repage ";
    auto click = [&](int cx, int cy) {
        display.click(x + cx, y + cy);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    };
    // The window's pixels: a digest that changes when anything on it is repainted.
    auto pixels = [&] { return display.run("import -window root" + crop + "rgb:- | md5sum"); };
    // Waits until the window shows something other than `before` and has stopped changing,
    // so a picture is taken only once the page has painted.
    auto painted = [&](const std::string& before) {
        std::string last = pixels();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::string now = pixels();
            if (now == last && now != before)
                return now;
            last = now;
        }
        ADD_FAILURE() << "the window did not settle";
        return last;
    };
    auto shoot = [&](const std::string& name) {
        display.run("import -window root" + crop + shots + "/" + name);
        EXPECT_TRUE(fs::exists(shots + "/" + name)) << name;
    };
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the news page loads
    std::string mainPage = painted("");
    shoot("main-window.png");
    click(1250 + 338 + 60, 65 + 28 + 64 + 20);  // ChangeZoneBtn
    painted(mainPage);
    shoot("zone-page.png");
    click(500 + 410 + 60, 65 + 40 + 450 + 20);  // SelectZoneCancelBtn
    std::string backOnMain = painted("");
    click(1250 + 32 + 102, 65 + 28 + 500 + 22);  // GameSettingBtn
    painted(backOnMain);
    shoot("settings-dialog.png");
    display.run("xdotool key --clearmodifiers Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    display.run("xdotool windowfocus --sync " + window + " key --clearmodifiers Return");
    Result r = finishProgram(launcher, fx.root().path(), std::chrono::seconds(60));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    EXPECT_EQ(readFile(started()), kToken + "|");
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
    std::string ini = readFile(fx.installPath("config.ini"));
    EXPECT_NE(ini.find("entrytype=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("entrytypesave=1"), std::string::npos) << ini;
}

// A window that cannot start hands the run to the console front end, and the log says why in
// Qt's own words.
TEST_F(LauncherProcessTest, WindowThatCannotStartFallsBackToTheConsole) {
    int unused = 4000 + ::getpid() % 1000;
    while (fs::exists("/tmp/.X" + std::to_string(unused) + "-lock")) ++unused;
    const std::string display = ":" + std::to_string(unused);
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string reason;
    } cases[] = {
        {"no such platform plugin",
         {"QT_QPA_PLATFORM=nosuchplatform"},
         "console front end: qt.qpa.plugin: Could not find the Qt platform plugin "
         "\"nosuchplatform\""},
        {"a display nobody serves",
         {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display},
         "console front end: qt.qpa.xcb: could not connect to display " + display},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fx.installPath("log"));
        fs::remove(started());
        std::vector<std::string> env = c.env;
        env.push_back("VELKA2_SERVERLIST_SOURCES=" + address + ",srv;" + address + ",srv");
        env.push_back("VELKA2_UI=");
        Result r = runProgram({fx.installPath("Launcher")}, env, fx.root().path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
        EXPECT_TRUE(waitForLogLine(fx.installPath("log"), c.reason, std::chrono::seconds(1)));
    }
}

// Closing the window while the update writes into an installed pack is an ordinary end: the
// update stops, the pack stays whole (each entry old or new), no game starts, exit status 0.
TEST_F(LauncherProcessTest, ClosingTheWindowDuringAnUpdateEndsTheRunCleanly) {
    if (!onPath("Xvfb") || !onPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool missing";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    std::mt19937 random(11);
    auto content = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    };
    PatchFixture::Entries installed, served;
    for (int e = 0; e < 200; ++e) {
        std::string name = "dir\\f" + std::to_string(e) + ".dat";
        installed[name] = content(2000);
        served[name] = content(20000);
    }
    fx.PublishPack("zone1/data/a.pak", served, false, false, false);
    fx.PublishFileList("zone1", {"data/a.pak"});
    fs::create_directories(fx.installPath("data"));
    PatchFixture::WritePack(fx.installPath("data/a.pak"), installed, false, false, false);
    const std::string before = readFile(fx.installPath("data/a.pak"));
    const PatchFixture::Entries oldEntries = PatchFixture::ReadPack(fx.installPath("data/a.pak"));
    const PatchFixture::Entries newEntries =
        PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak"));
    // The pack's records come in part, then the server holds every request of them.
    TestServer slow(fx.root().path() + "/patch");
    slow.setFault("/zone1/data/a.pak", TestServer::Fault::stall(256 * 1024));
    fx.PublishServerList(slow.address(), "zone1");

    pid_t launcher = -1;
    std::string window = openWindow(fx, display, slow.address(), {"VELKA2_NEWS_URL="}, launcher);
    ASSERT_FALSE(window.empty());
    display.run("xdotool windowfocus --sync " + window + " key --clearmodifiers Return");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readFile(fx.installPath("data/a.pak")) == before &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(readFile(fx.installPath("data/a.pak")), before) << "the update wrote nothing";

    // The close button in the window's upper right corner.
    VirtualDisplay::Geometry at = display.geometry(window);
    display.click(at.x + 1728 + 16, at.y + 16 + 16);
    Result r = finishProgram(launcher, fx.root().path(), std::chrono::seconds(30));
    slow.releaseStalls();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(started())) << "no game after a close";
    xWinInPack pack;
    ASSERT_TRUE(pack.open(String::fromUtf8(fx.installPath("data/a.pak"))));
    EXPECT_TRUE(pack.checkAll());
    pack.close();
    const PatchFixture::Entries now = PatchFixture::ReadPack(fx.installPath("data/a.pak"));
    ASSERT_EQ(now.size(), oldEntries.size());
    size_t renewed = 0;
    for (const auto& [hash, bytes] : now) {
        SCOPED_TRACE(hash);
        bool isOld = oldEntries.count(hash) && oldEntries.at(hash) == bytes;
        bool isNew = newEntries.count(hash) && newEntries.at(hash) == bytes;
        EXPECT_TRUE(isOld || isNew);
        renewed += isNew ? 1 : 0;
    }
    EXPECT_GT(renewed, 0u);
    EXPECT_LT(renewed, now.size()) << "the close came before the update's end";
}

}  // namespace

TEST_F(LauncherProcessTest, CheckNamesADamagedEntryAndTheRepairFetchesItAgain) {
    ASSERT_EQ(launch().status, 0);
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    fs::remove(started());
    PatchFixture::DamageOneEntry(fx.installPath("data/a.pak"));

    Result r = launch({"--check"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("[4/4] 本地資源完整性檢查"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAILED  分析完成。1個文件錯誤，點擊解決按鈕修復。"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("damaged: data\\a.pak, entries: 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 4 checks failed."), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(started()));

    r = launch({"--check", "--repair"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));

    r = launch({"--check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("0 of 4 checks failed."), std::string::npos) << r.out;

    r = launch({"--repair"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--repair goes with --check"), std::string::npos) << r.err;
}

// The repair's update first replaces the launcher and restarts it: the restarted run, which
// checks nothing itself, still fetches the entries the check found damaged.
TEST_F(LauncherProcessTest, RepairThatRestartsTheLauncherStillFetchesTheDamagedEntry) {
    ASSERT_EQ(launch().status, 0);
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    fs::remove(started());
    PatchFixture::DamageOneEntry(fx.installPath("data/a.pak"));
    std::string newLauncher = readFile(VELKA2_LAUNCHER_BINARY) + std::string(1, '\0');
    fx.PublishPack("zone1/must.unpack", {{"Launcher", newLauncher}}, true);
    fx.PublishFileList("zone1", {"data/a.pak", "must.unpack"});

    Result r = launch({"--check", "--repair"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("restarting the launcher"), std::string::npos) << r.out;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(30)));
    EXPECT_EQ(readFile(fx.installPath("Launcher")), newLauncher);
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
    EXPECT_FALSE(fs::exists(fx.installPath("repair.pending")));
}

// A "Launcher.back" is the new launcher only for the run its restart started: at any other
// start it is a leftover (or a planted file) and is deleted, never put in place.
TEST_F(LauncherProcessTest, LeftoverLauncherBackIsInstalledOnlyByARestart) {
    const std::string own = readFile(fx.installPath("Launcher"));
    const std::string planted = "#!/bin/sh\ntouch \"$(pwd)/planted-ran\"\n";
    const struct {
        std::vector<std::string> args;
        bool installed;
    } cases[] = {{{}, false}, {{"--brenna", "ch7"}, false}, {{"restart"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed ? "restart" : "plain start");
        std::ofstream(fx.installPath("Launcher")) << own;
        std::ofstream(fx.installPath("Launcher.back")) << planted;
        fs::permissions(fx.installPath("Launcher.back"), fs::perms::owner_all);
        fs::remove(started());
        Result r = launch(c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
        EXPECT_FALSE(fs::exists(fx.installPath("Launcher.back")));
        EXPECT_EQ(readFile(fx.installPath("Launcher")), c.installed ? planted : own);
        EXPECT_FALSE(fs::exists(fx.installPath("planted-ran")));
    }
}

// The launcher built with the test publisher's key against the real patch server: what a
// server or anyone on the way changes in a signed version is refused, nothing of it is
// installed and the game does not start; the same version signed as published updates,
// restarting into the new launcher; the older list replayed after it is refused.
TEST_F(LauncherProcessTest, KeyedLauncherTakesOnlyWhatThePublisherSigned) {
    fs::copy_file(VELKA2_KEYED_LAUNCHER_BINARY, fx.installPath("Launcher"),
                  fs::copy_options::overwrite_existing);
    fx.PublishFileList("zone1", {"data/a.pak"}, "2026-12-01 10", 5);
    fx.SignLists("zone1");
    const std::string list1 = readFile(fx.patchPath("zone1/velka2.flist"));
    const std::string signature1 = readFile(fx.patchPath("zone1/velka2.flist.sig"));
    Result first = launch();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    const std::string launcher1 = readFile(fx.installPath("Launcher"));
    const std::string pack1 = readFile(fx.installPath("data/a.pak"));
    const auto entries1 = PatchFixture::ReadPack(fx.installPath("data/a.pak"));

    const std::string launcher2 = launcher1 + std::string(1, '\0');
    auto publishVersion2 = [&] {
        fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}, {"a2.txt", "two, version 2"}}, false,
                       false, false);
        fx.PublishPack("zone1/must.unpack", {{"Launcher", launcher2}}, true, false);
        fx.PublishFileList("zone1", {"data/a.pak", "must.unpack"}, "2026-12-02 10", 6);
        fx.SignLists("zone1");
    };
    auto writeTree = [&](const std::string& rel, const std::string& bytes) {
        std::ofstream(fx.patchPath(rel), std::ios::binary | std::ios::trunc) << bytes;
    };
    const struct {
        const char* name;
        std::function<void()> tamper;
    } attacks[] = {
        {"tampered must file",
         [&] {
             std::string evil = fx.root().path() + "/evil.unpack";
             PatchFixture::WritePack(evil, {{"Launcher", "#!/bin/sh\ntouch pwned\n"}}, true);
             writeTree("zone1/must.unpack", readFile(evil));
         }},
        // The new launcher's bytes changed in place: the pack's directory and header agree.
        {"tampered record",
         [&] { PatchFixture::DamageOneEntry(fx.patchPath("zone1/must.unpack")); }},
        {"unsigned list", [&] { fs::remove(fx.patchPath("zone1/velka2.flist.sig")); }},
        {"list signed by another key", [&] { fx.Sign("zone1/velka2.flist", true); }},
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.name);
        publishVersion2();
        attack.tamper();
        fs::remove(started());
        Result r = launch();
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_FALSE(fs::exists(started()));
        EXPECT_EQ(readFile(fx.installPath("Launcher")), launcher1);
        EXPECT_FALSE(fs::exists(fx.installPath("Launcher.back")));
        EXPECT_FALSE(fs::exists(fx.installPath("pwned")));
        // The data pack holds version 1 or the signed version 2, nothing else.
        auto installed = PatchFixture::ReadPack(fx.installPath("data/a.pak"));
        EXPECT_TRUE(installed == entries1 ||
                    installed == PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
    }

    publishVersion2();
    fs::remove(started());
    Result r = launch();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(30)));
    EXPECT_EQ(readFile(fx.installPath("Launcher")), launcher2);
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
    const std::string pack2 = readFile(fx.installPath("data/a.pak"));

    // Version 1's genuine list and signature, served again with its pack.
    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}, {"a2.txt", "two"}}, false, true, false);
    writeTree("zone1/velka2.flist", list1);
    writeTree("zone1/velka2.flist.sig", signature1);
    fs::remove(started());
    r = launch();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("下載文件列表失敗。請切換網絡類型再次嘗試。"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(started()));
    EXPECT_EQ(readFile(fx.installPath("data/a.pak")), pack2);
    EXPECT_NE(pack1, pack2);
}

// On a terminal standard output and error are one screen: an error is said there once, not
// again in the status line above it.
TEST_F(LauncherProcessTest, ErrorAppearsOnceOnATerminal) {
    struct Case {
        const char* what;
        std::function<void()> breakServer;
        std::string error;
    } cases[] = {
        {"no file list", [&] { fs::remove(fx.patchPath("zone1/velka2.flist")); },
         "下載文件列表失敗。請切換網絡類型再次嘗試。"},
        {"no server", [&] { stopServer(); }, "服務器列表下載失敗，請檢查網絡，並重新啟動下載器。"},
    };
    for (const Case& c : cases) {
        c.breakServer();
        TerminalRun run({fx.installPath("Launcher")}, consoleEnvironment());
        ASSERT_TRUE(run.started());
        std::optional<int> ended = run.wait(std::chrono::seconds(120));
        ASSERT_TRUE(ended) << c.what << ": still running\n" << run.shown();
        EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 1) << c.what;
        size_t times = 0;
        for (const std::string& line : screenLines(run.shown()))
            times += line.find(c.error) != std::string::npos;
        EXPECT_EQ(times, 1u) << c.what << "\n" << run.shown();
        EXPECT_FALSE(fs::exists(started())) << c.what;
    }
}

// On a terminal the repair question waits for an answer; Ctrl-C typed there ends the program
// with 130 and repairs nothing.
TEST_F(LauncherProcessTest, CtrlCAtTheRepairQuestionEndsWithoutARepair) {
    ASSERT_EQ(launch().status, 0);
    ASSERT_TRUE(waitForFile(started(), std::chrono::seconds(10)));
    fs::remove(started());
    PatchFixture::DamageOneEntry(fx.installPath("data/a.pak"));
    const std::string damaged = readFile(fx.installPath("data/a.pak"));

    TerminalRun run({fx.installPath("Launcher"), "--check"}, consoleEnvironment());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.readUntil("[y/N] ", std::chrono::seconds(60))) << run.shown();
    ASSERT_NE(run.shown().find("Repair now?"), std::string::npos) << run.shown();
    ASSERT_TRUE(run.type("\x03"));
    std::optional<int> ended = run.wait(std::chrono::seconds(30));
    ASSERT_TRUE(ended) << "no exit after Ctrl-C at the question";
    int status = *ended;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(readFile(fx.installPath("data/a.pak")), damaged);
    EXPECT_FALSE(fs::exists(started()));
}
