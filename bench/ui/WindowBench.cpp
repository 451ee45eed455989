// Start-up and idle cost of the launcher's window: the real Launcher program on Qt's
// offscreen platform, its server list from a loopback server, the news page off.
//   - first frame: from the process start to the log line "main window painted";
//   - idle: resident memory and CPU time over five seconds with the window shown.
// Aims: first frame under 300 ms, idle CPU near zero between timer ticks.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"

// POSIX global holding the current environment; it is copied so the child inherits everything plus
// the added variables.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the whole file as bytes, or an empty string when it cannot be opened.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The error_code overload gives an empty iteration when the log directory does not exist yet,
// instead of throwing, so polling can start before the program has written anything.
bool logSays(const fs::path& logDir, const std::string& text) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logDir, ec)) {
        if (readFile(entry.path()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Reads the VmRSS line of /proc/<pid>/status, given in kB; returns -1 when the line is absent.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 only matches at the start, making this a starts-with test; stol
        // skips the spaces after the prefix and stops at " kB".
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// User plus system time of the process, in clock ticks.
long cpuTicks(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in /proc/<pid>/stat is in parentheses and may contain spaces, so parsing
    // starts two characters past the last ')', where field 3 begins.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Counting from 3, user time is field 14 and system time field 15; the loop stops once both
    // are read.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// -1 marks a value that was not measured.
struct Run {
    double firstFrameMs = -1;
    long rssKiB = -1;
    double idleCpuPercent = -1;
};

// Deleting the old logs first means logSays can only find the line written by this start.
Run runOnce(const fs::path& install, const std::string& sources, bool measureIdle) {
    fs::remove_all(install / "log");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // The empty news URL and the loopback server-list sources are appended after the inherited
    // environment.
    env.push_back("VELKA2_NEWS_URL=");
    env.push_back("VELKA2_SERVERLIST_SOURCES=" + sources);
    std::vector<char*> envp;
    // envp points into the strings held by env, so env must outlive the spawn call.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (install / "Launcher").string();
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    Run run;
    // The clock starts just before the spawn, so the first-frame time includes starting the
    // process.
    auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
        return run;
    posix_spawn_file_actions_destroy(&actions);
    // Polls every 2 ms for up to 20 s; if the line never appears, firstFrameMs stays -1.
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (logSays(install / "log", "main window painted")) {
            run.firstFrameMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Idle figures are taken only when the window appeared and only when the caller asked for
    // them.
    if (measureIdle && run.firstFrameMs >= 0) {
        // Let the server list arrive and the zone states settle, then watch five seconds.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        long before = cpuTicks(pid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        long ticks = cpuTicks(pid) - before;
        // Example: 10 ticks at 100 ticks per second over 5 s gives 100 * 10 / 100 / 5 = 2 %.
        run.idleCpuPercent = 100.0 * ticks / sysconf(_SC_CLK_TCK) / 5.0;
        run.rssKiB = residentKiB(pid);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // The process has been terminated and reaped before this return.
    return run;
}

}  // namespace

int main() {
    // A directory named after this process's pid keeps concurrent runs apart.
    fs::path root = fs::temp_directory_path() / ("velka2-window-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "install");
    // The program is copied into the install folder, whose log subfolder runOnce watches.
    fs::copy_file(VELKA2_LAUNCHER_BINARY, root / "install" / "Launcher");
    TestServer server;
    server.setContent("/srv/velka2.slist",
                      "<serverlist><config gametype=\"45\"/>"
                      "<version index=\"p1\" addr=\"127.0.0.1\" reserve=\"\" path=\"z\"/>"
                      "<login index=\"l1\"><dx addr=\"10.0.0.1\" port=\"7000\"/>"
                      "<wt addr=\"10.0.0.2\" port=\"7001\"/></login>"
                      "<gameserver default=\"1\"/>"
                      "<zone name=\"Zone\" patch=\"p1\" login=\"l1\" id=\"1\" realid=\"7\"/>"
                      "</serverlist>");
    // The same server address appears twice, each followed by ",srv", with ';' between them.
    std::string sources = server.address() + ",srv;" + server.address() + ",srv";

    runOnce(root / "install", sources, false);  // warms the page cache and font caches
    std::vector<double> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(runOnce(root / "install", sources, false).firstFrameMs);
    // Idle figures come from a separate, sixth start, so waiting for them does not affect the
    // timed starts.
    Run idle = runOnce(root / "install", sources, true);
    fs::remove_all(root);

    // With five starts the median is the third fastest; a start that never painted contributes -1
    // and sorts first.
    std::sort(frames.begin(), frames.end());
    double median = frames[frames.size() / 2];
    std::printf("first frame: median %.0f ms (min %.0f, max %.0f) over %zu starts\n", median,
                frames.front(), frames.back(), frames.size());
    std::printf("idle with the window shown: %.1f MiB resident, %.2f %% of one core\n",
                idle.rssKiB / 1024.0, idle.idleCpuPercent);
    // Both goals must hold, and a -1 median or idle figure counts as missed.
    bool ok = median >= 0 && median < 300 && idle.idleCpuPercent >= 0 && idle.idleCpuPercent < 2;
    std::printf("%s\n", ok ? "goals met" : "goal missed (first frame < 300 ms, idle CPU < 2 %)");
    return ok ? 0 : 1;
}
