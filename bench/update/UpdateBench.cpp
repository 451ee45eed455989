// bench_update: how an update of a large patch set performs. Generates a patch set (packs of
// mixed-size entries, from a seed), installs version 1, publishes a version 2 that changes a
// share of the entries, and measures in one run: the launcher's update (in a process of its
// own, for its peak memory) against a loopback patch server that counts requests and bytes; the
// same changed records fetched one after another over one connection; and the changed packs
// downloaded whole. Prints the figures with the goals and whether each was met.
//
// Exit status: 0 when every goal was met, 1 when one was missed, 2 when the run failed.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Baseline.h"
#include "BenchServer.h"
#include "PatchFixture.h"
#include "PatchSet.h"
#include "UpdateRun.h"

extern char** environ;

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kBytesGoal = 1.05;
constexpr double kTimeGoal = 1.3;
constexpr double kMemoryGoalMiB = 256;

// Runs the update in a child process of this program; its peak memory comes with its end.
bool runChild(const std::string& install, const std::string& server, bool log,
              UpdateRun::Figures& figures, long& peakKiB) {
    std::string result = install + "/../update-result.txt";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "run-update", install, server, result};
    if (!log)
        args.push_back("--no-log");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_update: the update process failed\n");
        return false;
    }
    peakKiB = usage.ru_maxrss;
    std::ifstream in(result);
    std::stringstream text;
    text << in.rdbuf();
    return UpdateRun::Decode(text.str(), figures);
}

int childMain(const std::string& install, const std::string& server, const std::string& result,
              bool log) {
    UpdateRun::Figures figures = UpdateRun::Run(install, server, log);
    std::ofstream(result) << UpdateRun::Encode(figures);
    return 0;
}

void goalLine(const char* name, const std::string& measured, const std::string& limit, bool met) {
    std::printf("  %-52s %14s %14s   %s\n", name, measured.c_str(), limit.c_str(),
                met ? "met" : "MISSED");
}

std::string mib(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MiB", bytes / kMiB);
    return text;
}

std::string secs(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

template <typename Fn>
double timeIt(Fn fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Measures an update of a generated patch set against the goals.", "bench_update"};
    PatchSet::Options options;
    bool noLog = false;
    app.add_option("--packs", options.packs, "packs in the patch set")->capture_default_str();
    app.add_option("--entries", options.entriesPerPack, "entries per pack (at most 16381)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 16380u));
    app.add_option("--changed", options.changedShare, "share of entries version 2 changes")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--seed", options.seed, "seed of sizes and contents")->capture_default_str();
    app.add_flag("--no-log", noLog, "run the update without its log file");

    // The update's own process (started by the benchmark itself).
    std::string install, server, result;
    CLI::App* child = app.add_subcommand("run-update", "")->group("");
    child->add_option("install", install)->required();
    child->add_option("server", server)->required();
    child->add_option("result", result)->required();
    child->add_flag("--no-log", noLog);
    CLI11_PARSE(app, argc, argv);
    if (child->parsed())
        return childMain(install, server, result, !noLog);

    PatchFixture fixture;
    BenchServer patchServer(fixture.root().path() + "/patch");
    PatchSet patchSet(fixture, options);
    bool made = false;
    double generateSeconds = timeIt([&] {
        made = patchSet.PublishVersion1(patchServer.address()) && patchSet.InstallVersion1() &&
               patchSet.PublishVersion2();
    });
    if (!made) {
        std::fprintf(stderr, "bench_update: the patch set could not be written\n");
        return 2;
    }
    std::vector<PatchSet::Record> changed = patchSet.ChangedRecords();
    std::set<std::string> packSet;
    uint64_t changedBytes = 0;
    for (const auto& r : changed) {
        packSet.insert(r.pack);
        changedBytes += r.size;
    }
    std::vector<std::string> changedPacks(packSet.begin(), packSet.end());
    uint64_t directoryBytes = patchSet.DirectoryBytes(changedPacks);
    // Written-back generation data would otherwise compete with the measured runs.
    ::sync();

    Baseline::Result sequential = Baseline::FetchRecords(patchServer.address(), changed);
    Baseline::Result whole = Baseline::FetchPacks(patchServer.address(), changedPacks);
    if (!sequential.ok || !whole.ok) {
        std::fprintf(stderr, "bench_update: a baseline download failed\n");
        return 2;
    }

    patchServer.clearTraffic();
    UpdateRun::Figures update;
    long peakKiB = 0;
    if (!runChild(fixture.installPath(""), patchServer.address(), !noLog, update, peakKiB))
        return 2;
    BenchServer::Traffic traffic = patchServer.traffic();

    std::printf(
        "Update benchmark: %u packs, %llu entries, %s of records (seed %llu); written in "
        "%.1f s\n",
        options.packs, static_cast<unsigned long long>(patchSet.entryCount()),
        mib(patchSet.recordBytes()).c_str(), static_cast<unsigned long long>(options.seed),
        generateSeconds);
    std::printf(
        "Version 2 changes %zu records (%.0f%%), %s, in %zu packs; their directories: %s\n\n",
        changed.size(), options.changedShare * 100, mib(changedBytes).c_str(), changedPacks.size(),
        mib(directoryBytes).c_str());
    std::printf("  Update (launcher in its own process, %s)\n", noLog ? "no log" : "with its log");
    std::printf("    %-50s %12s\n", "server list", secs(update.serverListSeconds).c_str());
    std::printf("    %-50s %12s\n", "start -> every pack analysed",
                secs(update.analyseSeconds).c_str());
    std::printf("    %-50s %12s\n", "start -> every record stored (update wall time)",
                secs(update.updateSeconds).c_str());
    std::printf("    %-50s %12s\n", "start -> game start (hole scan, compaction)",
                secs(update.gameStartSeconds).c_str());
    std::printf("    %-50s %12llu\n", "requests (server list included)",
                static_cast<unsigned long long>(traffic.requests));
    std::printf("    %-50s %12llu\n", "  of them range requests",
                static_cast<unsigned long long>(traffic.rangeRequests));
    std::printf("    %-50s %12s\n", "bytes received (bodies)", mib(traffic.bytes).c_str());
    std::printf("    %-50s %12s\n", "queued for download", mib(update.queuedBytes).c_str());
    std::printf("    %-50s %12s\n", "peak resident memory", mib(peakKiB * 1024.0).c_str());
    std::printf("  Sequential fetch of the changed records, one connection\n");
    std::printf("    %-50s %12s\n", "wall time", secs(sequential.seconds).c_str());
    std::printf("    %-50s %12llu\n", "requests",
                static_cast<unsigned long long>(sequential.requests));
    std::printf("    %-50s %12s\n", "bytes received", mib(sequential.bytes).c_str());
    std::printf("  Changed packs downloaded whole, one connection\n");
    std::printf("    %-50s %12s\n", "wall time", secs(whole.seconds).c_str());
    std::printf("    %-50s %12llu\n", "requests", static_cast<unsigned long long>(whole.requests));
    std::printf("    %-50s %12s\n\n", "bytes received", mib(whole.bytes).c_str());

    if (!update.finished || !update.closed) {
        std::printf("  The update did not end with a game start: %s\n", update.status.c_str());
        return 2;
    }
    double bytesLimit = kBytesGoal * static_cast<double>(changedBytes + directoryBytes);
    double timeLimit = kTimeGoal * sequential.seconds;
    double peakMiB = peakKiB / 1024.0;
    bool bytesMet = traffic.bytes <= bytesLimit;
    bool timeMet = update.updateSeconds <= timeLimit;
    bool memoryMet = peakMiB < kMemoryGoalMiB;
    std::printf("  %-52s %14s %14s   %s\n", "Goal", "measured", "limit", "");
    goalLine("bytes received <= 1.05 x (changed records + dirs)", mib(traffic.bytes),
             mib(bytesLimit), bytesMet);
    goalLine("update wall time <= 1.3 x sequential fetch", secs(update.updateSeconds),
             secs(timeLimit), timeMet);
    goalLine("peak resident memory < 256 MiB", mib(peakKiB * 1024.0), mib(kMemoryGoalMiB * kMiB),
             memoryMet);
    return bytesMet && timeMet && memoryMet ? 0 : 1;
}
