// bench_update: how an update of a large patch set performs. Generates a patch set (packs of
// mixed-size entries, from a seed), installs version 1, publishes a version 2 that changes a
// share of the entries, and measures in one run: the launcher's update (in a process of its
// own, for its peak memory) against a loopback patch server that counts requests and bytes; the
// same changed records fetched one after another over one connection; and the changed packs
// downloaded whole (and, to show what four connections can gain on the machine, the changed
// records fetched over four connections with nothing checked or written). The update also runs
// without its checkpoints (packs committed only when closed), to show what they cost. Before
// that, the changed records' strong hashes are timed against zlib's crc32 over the same bytes.
// Prints the figures with the goals and whether each was met.
//
// The defaults make 16 packs of 1280 entries (about 218 MiB) and change a fifth of them. The
// server answers at once; --delay-ms stands in for a network's round trip. The one-by-one
// fetch pays that round trip per record (4096 of them by default, 200 s a round at 50 ms), so
// a latency run takes a smaller set: --packs 5 --entries 583 --delay-ms 50 changes 585
// records in 5 packs of 37 MiB.
//
// Exit status: 0 when every goal was met, 1 when one was missed, 2 when the run failed.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "Baseline.h"
#include "BenchServer.h"
#include "PatchFixture.h"
#include "PatchSet.h"
#include "UpdateRun.h"
#include "kernel/StrongHash.h"
#include "launcher/update/xTaskManager.h"

// Declared here so that posix_spawn in runChild can hand the update process this program's own
// environment.
extern char** environ;

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kBytesGoal = 1.05;
constexpr double kTimeGoal = 1.3;
constexpr double kLatencyTimeGoal = 1.25;
constexpr double kCheckpointTimeGoal = 1.10;
// Compared against ChildFigures::peakMiB, which is already in MiB, not bytes.
constexpr double kMemoryGoalMiB = 256;

// What one update process yields: the launcher's own figures, decoded from its result file, plus
// the peak resident memory and processor time that wait4 reports for that child alone.
struct ChildFigures {
    UpdateRun::Figures update;
    double peakMiB = 0;
    double cpuSeconds = 0;
};

// Runs the update in a child process of this program; its peak memory comes with its end.
bool runChild(const std::string& install, const std::string& server, bool log, bool checkpoints,
              ChildFigures& out) {
    // The result file sits in the installation's parent folder. The child writes it before it
    // exits and the parent reads it only after wait4 has returned.
    std::string result = install + "/../update-result.txt";
    // The child is this same binary started with the hidden "run-update" subcommand, which main
    // hands to childMain before it builds any fixture or server.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "run-update", install, server, result};
    if (!log)
        args.push_back("--no-log");
    if (!checkpoints)
        args.push_back("--no-checkpoints");
    // The argv pointers point into args, which must outlive posix_spawn; the trailing null entry
    // ends the list as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    // A child that could not be reaped, was killed by a signal, or exited with a nonzero status
    // counts as a failed run.
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_update: the update process failed\n");
        return false;
    }
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB; for example, 180224
    // becomes 176.0.
    out.peakMiB = usage.ru_maxrss / 1024.0;
    // Processor time is user time plus system time, both given as seconds and microseconds.
    out.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    std::ifstream in(result);
    std::stringstream text;
    text << in.rdbuf();
    // If the result file is missing, the text is empty and Decode finds none of the nine fields,
    // so this returns false.
    return UpdateRun::Decode(text.str(), out.update);
}

// Exits with 0 even when the update itself failed. The parent learns of that from the decoded
// figures, through `closed` and `status`.
int childMain(const std::string& install, const std::string& server, const std::string& result,
              bool log, bool checkpoints) {
    UpdateRun::Figures figures = UpdateRun::Run(install, server, log, checkpoints);
    std::ofstream(result) << UpdateRun::Encode(figures);
    return 0;
}

// One measurement of all three ways, on a fresh version 1 installation.
struct Round {
    // Timed results of the three baseline downloads. The two update runs follow, one with
    // checkpoints and one without. Traffic is the server's count for the run with checkpoints
    // only.
    Baseline::Result sequential;
    Baseline::Result parallel;
    Baseline::Result whole;
    ChildFigures child;
    ChildFigures withoutCheckpoints;
    BenchServer::Traffic traffic;
};

// Order matters here: a fresh version 1 installation, then the baselines, then the two update
// runs. Each update run starts from its own fresh installation, and each must leave the packs
// equal to the served ones.
bool runRound(PatchSet& patchSet, BenchServer& server, const std::vector<PatchSet::Record>& changed,
              const std::vector<std::string>& changedPacks, const std::string& install, bool log,
              bool checkpointsFirst, Round& round) {
    // This installation serves the baselines and the first update run; the second run reinstalls
    // below.
    if (!patchSet.InstallVersion1())
        return false;
    // Written-back files would otherwise compete with the measured runs.
    ::sync();
    round.sequential = Baseline::FetchRecords(server.address(), changed);
    // Uses as many connections as the updater's task manager has slots, so the figure shows what
    // that many connections can reach at most.
    round.parallel = Baseline::FetchRecords(server.address(), changed, xTaskManager::kSlotCount);
    round.whole = Baseline::FetchPacks(server.address(), changedPacks);
    if (!round.sequential.ok || !round.parallel.ok || !round.whole.ok) {
        std::fprintf(stderr, "bench_update: a baseline download failed\n");
        return false;
    }
    // The two ways take turns at going first, so neither always meets the caches the other
    // left; each starts on a fresh version 1 installation.
    for (int run = 0; run < 2; ++run) {
        // With checkpointsFirst true, run 0 uses checkpoints and run 1 does not; with it false,
        // the order is reversed.
        bool checkpoints = (run == 0) == checkpointsFirst;
        // Run 0 reuses the installation made at the start of the round. Run 1 needs a new one,
        // because run 0 has already brought the packs to version 2.
        if (run == 1 && !patchSet.InstallVersion1())
            return false;
        ::sync();
        ChildFigures& child = checkpoints ? round.child : round.withoutCheckpoints;
        // Traffic is cleared so that the counts cover only this update and not the baselines or
        // the other run.
        server.clearTraffic();
        if (!runChild(install, server.address(), log, checkpoints, child))
            return false;
        if (checkpoints)
            round.traffic = server.traffic();
        // An update that failed, timed out or never reached the game start leaves closed false, so
        // the round fails here with the status text the child reported.
        if (!child.update.closed) {
            std::fprintf(stderr, "bench_update: the update did not end with a game start: %s\n",
                         child.update.status.c_str());
            return false;
        }
        // After every run, no served record may still be missing from or different in the
        // installation.
        if (!patchSet.ChangedRecords().empty()) {
            std::fprintf(stderr, "bench_update: after the update the packs still differ\n");
            return false;
        }
    }
    return true;
}

// Takes bytes and prints MiB with two decimals; for example, 1572864 prints as "1.50 MiB".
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

// Rounds to a whole number for request counts; for example, 12.0 prints as "12".
std::string count(double n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", n);
    return text;
}

using Figure = std::function<double(const Round&)>;
using Format = std::string (*)(double);

// One value per round, in round order. row uses this order to print every round's value.
std::vector<double> valuesOf(const std::vector<Round>& rounds, const Figure& figure) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(figure(r));
    return values;
}

// Works on a copy, so the caller's round order is kept. For example, {3,1,2} gives 2 and {4,1,3,2}
// gives 2.5. There is always at least one value, because --rounds is at least 1.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The smallest value, so for times the fastest round, since noise only adds time. row applies it
// to counts, bytes and memory as well.
double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// The best round and the median, then every round's value when they differ.
void row(const char* name, const std::vector<Round>& rounds, const Figure& figure, Format format) {
    std::vector<double> values = valuesOf(rounds, figure);
    std::string all;
    // Looks for the first neighbouring pair that differs. For example, {3,3,3} prints no list,
    // while {3,4,3} prints "(3 4 3)".
    if (std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) != values.end()) {
        for (double v : values) all += (all.empty() ? "(" : " ") + format(v);
        all += ")";
    }
    std::printf("    %-46s %11s %11s   %s\n", name, format(best(values)).c_str(),
                format(median(values)).c_str(), all.c_str());
}

// One goal line: the name, the measured value, the limit, and "met" or "MISSED". Each caller
// decides `met` on its own numbers.
void goalLine(const char* name, const std::string& measured, const std::string& limit, bool met) {
    std::printf("  %-52s %12s %12s   %s\n", name, measured.c_str(), limit.c_str(),
                met ? "met" : "MISSED");
}

// Wall time of one call to fn, in seconds, on the steady clock so that clock changes cannot skew
// it.
template <typename Fn>
double timeIt(Fn fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The strong hash must reach at least half the speed of crc32 over the same record bytes.
constexpr double kHashSpeedGoal = 0.5;

// The changed records' bytes as the server holds them, one string per record.
std::vector<std::string> recordBytes(const PatchFixture& fixture,
                                     const std::vector<PatchSet::Record>& records) {
    std::vector<std::string> out;
    std::string packName;
    std::ifstream pack;
    for (const PatchSet::Record& r : records) {
        // Reopens the pack only when a record's pack name differs from the one before. The file is
        // the served copy, for example "zone1/data/pack00.pak" below the fixture's patch folder.
        if (r.pack != packName) {
            packName = r.pack;
            pack = std::ifstream(
                fixture.patchPath(std::string(PatchSet::kPatchDir) + "/" + r.pack),
                std::ios::binary);
        }
        // Reads exactly size bytes from pos, so every string holds one record's contents as they
        // lie in the served pack.
        std::string bytes(r.size, '\0');
        pack.seekg(static_cast<std::streamoff>(r.pos));
        pack.read(bytes.data(), r.size);
        out.push_back(std::move(bytes));
    }
    return out;
}

// Each record's strong hash against zlib's crc32 over the same bytes, record by record as the
// update checks them; the best of rounds for each. False when the goal was missed.
bool hashSpeed(const std::vector<std::string>& records, uint32_t rounds) {
    // The total is kept as a double because it only serves to divide by seconds.
    double bytes = 0;
    for (const std::string& r : records) bytes += static_cast<double>(r.size());
    // Adding every result into a volatile keeps each hash in use, so neither loop can be skipped
    // as if its work were unused.
    volatile uint32_t sink = 0;
    // Starting high makes the first round's times the first best.
    double crcBest = 1e30, hashBest = 1e30;
    for (uint32_t round = 0; round < rounds; ++round) {
        crcBest = std::min(crcBest, timeIt([&] {
            for (const std::string& r : records)
                sink = sink + static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(r.data()), r.size()));
        }));
        hashBest = std::min(hashBest, timeIt([&] {
            // Hashes each record separately, as the update checks them, and feeds only the first
            // element of each hash into the sink.
            for (const std::string& r : records) sink = sink + StrongHash::of(r)[0];
        }));
    }
    // Speeds are bytes per second from each best round. For example, 100 MiB in a best of 0.2 s
    // gives 500 MiB/s.
    double crcSpeed = bytes / crcBest, hashSpeed = bytes / hashBest;
    std::printf("\n== Record hashing, %zu records, %s, best of %u ==\n", records.size(),
                mib(bytes).c_str(), rounds);
    std::printf("    %-46s %11s\n", "zlib crc32", (mib(crcSpeed) + "/s").c_str());
    std::printf("    %-46s %11s\n", "strong hash (SHA-256)", (mib(hashSpeed) + "/s").c_str());
    std::printf("  %-52s %12s %12s\n", "Goal", "measured", "limit");
    // For example, crc32 at 1000 MiB/s and the strong hash at 450 MiB/s give a ratio of 0.45, and
    // the goal is missed.
    bool met = hashSpeed >= kHashSpeedGoal * crcSpeed;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", hashSpeed / crcSpeed);
    goalLine("strong hash speed / crc32 speed >= 0.5", ratio, "0.50", met);
    return met;
}

}  // namespace

// Runs as one of two programs. With "run-update" it is the update process that runChild spawns;
// otherwise it builds the patch set and the server and measures every round.
int main(int argc, char** argv) {
    CLI::App app{"Measures an update of a generated patch set against the goals.", "bench_update"};
    PatchSet::Options options;
    uint32_t roundCount = 5;
    bool noLog = false;
    double delayMs = 0;
    app.add_option("--packs", options.packs, "packs in the patch set")->capture_default_str();
    app.add_option("--entries", options.entriesPerPack, "entries per pack")
        ->capture_default_str()
        ->check(CLI::Range(1u, 16380u));
    app.add_option("--changed", options.changedShare, "share of entries version 2 changes")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--seed", options.seed, "seed of sizes and contents")->capture_default_str();
    app.add_option("--rounds", roundCount, "measurements of each way, each on a fresh installation")
        ->capture_default_str()
        ->check(CLI::Range(1u, 100u));
    app.add_flag("--no-log", noLog, "run the update without its log file");
    std::string serverKinds = "both";
    app.add_option("--servers", serverKinds,
                   "multi: a server answering several ranges at once; single: one that sends "
                   "the whole file instead; both")
        ->capture_default_str()
        ->check(CLI::IsMember({"multi", "single", "both"}));
    app.add_option("--delay-ms", delayMs,
                   "the server waits this long before each answer, as a network's round trip "
                   "would")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1000.0));

    // The update's own process (started by the benchmark itself).
    std::string install, server, result;
    // An empty group hides the subcommand from CLI11's help output, because only runChild starts
    // it.
    CLI::App* child = app.add_subcommand("run-update", "")->group("");
    child->add_option("install", install)->required();
    child->add_option("server", server)->required();
    child->add_option("result", result)->required();
    // Bound to the same noLog variable as the parent's flag, so either way of passing it turns the
    // log off.
    child->add_flag("--no-log", noLog);
    bool noCheckpoints = false;
    child->add_flag("--no-checkpoints", noCheckpoints);
    CLI11_PARSE(app, argc, argv);
    // The child returns before any fixture, server or patch set is built, so it works only on the
    // folders its arguments name.
    if (child->parsed())
        return childMain(install, server, result, !noLog, !noCheckpoints);

    PatchFixture fixture;
    // The server serves the fixture's patch folder. The delay is converted to microseconds, so 50
    // ms becomes 50000 µs.
    BenchServer patchServer(fixture.root().path() + "/patch",
                            std::chrono::microseconds(std::lround(delayMs * 1000)), true);
    PatchSet patchSet(fixture, options);
    bool made = false;
    // Generation is timed as a whole. The && chain stops at the first step that fails, leaving
    // made false.
    double generateSeconds = timeIt([&] {
        made = patchSet.PublishVersion1(patchServer.address()) && patchSet.InstallVersion1() &&
               patchSet.PublishVersion2();
    });
    if (!made) {
        std::fprintf(stderr, "bench_update: the patch set could not be written\n");
        return 2;
    }
    // Computed once, against the version 1 installation just made. The baselines, the hash timing
    // and the byte goal all use this list.
    std::vector<PatchSet::Record> changed = patchSet.ChangedRecords();
    if (changed.empty()) {
        std::fprintf(stderr, "bench_update: version 2 changes nothing\n");
        return 2;
    }
    // The set drops duplicate pack names and sorts the rest, so each changed pack is downloaded
    // and counted once.
    std::set<std::string> packSet;
    uint64_t changedBytes = 0;
    for (const auto& r : changed) {
        packSet.insert(r.pack);
        changedBytes += r.size;
    }
    std::vector<std::string> changedPacks(packSet.begin(), packSet.end());
    uint64_t directoryBytes = patchSet.DirectoryBytes(changedPacks);

    std::printf(
        "Update benchmark: %u packs, %llu entries, %s of records (seed %llu), made in %.1f s\n",
        options.packs, static_cast<unsigned long long>(patchSet.entryCount()),
        mib(patchSet.recordBytes()).c_str(), static_cast<unsigned long long>(options.seed),
        generateSeconds);
    // The changed share is printed as a percentage; for example, 0.2 prints as 20%.
    std::printf("Version 2 changes %zu records (%.0f%%), %s, in %zu packs; their directories: %s\n",
                changed.size(), options.changedShare * 100, mib(changedBytes).c_str(),
                changedPacks.size(), mib(directoryBytes).c_str());
    std::printf("Server delay before each answer: %.3f ms\n", delayMs);
    std::printf(
        "%u rounds per kind of server, each on a fresh version 1 installation. Times are "
        "compared by\ntheir best round: noise only ever adds time, and on a machine with few "
        "processors a single\nconnection runs at two speeds, by whether client and server "
        "share a processor.\n",
        roundCount);

    // Hash timing runs before any server round, and its result starts the overall verdict.
    bool allMet = hashSpeed(recordBytes(fixture, changed), roundCount);
    // The multipart server comes first, then the single-range one. --servers skips the one it does
    // not name.
    for (bool several : {true, false}) {
        if ((several && serverKinds == "single") || (!several && serverKinds == "multi"))
            continue;
        patchServer.setSeveralRanges(several);
        std::vector<Round> rounds(roundCount);
        // Even rounds run with checkpoints first. For example, in 5 rounds, rounds 0, 2 and 4
        // start with checkpoints and rounds 1 and 3 without.
        for (size_t r = 0; r < rounds.size(); ++r) {
            if (!runRound(patchSet, patchServer, changed, changedPacks, fixture.installPath(""),
                          !noLog, r % 2 == 0, rounds[r]))
                return 2;
        }
        // The installation now matches the list: a start with nothing to do.
        patchServer.clearTraffic();
        // Runs without a log and with checkpoints. Its only goal is that no pack is requested.
        ChildFigures quiet;
        if (!runChild(fixture.installPath(""), patchServer.address(), false, true, quiet) ||
            !quiet.update.closed) {
            std::fprintf(stderr, "bench_update: the start with nothing changed failed\n");
            return 2;
        }
        BenchServer::Traffic quietTraffic = patchServer.traffic();

        std::printf(
            "\n== Server answering several ranges %s ==\n",
            several ? "in one multipart answer" : "with the whole file (single ranges only)");
        std::printf("    %-46s %11s %11s   %s\n", "", "best", "median", "(every round)");
        std::printf("  Update: the launcher in its own process, %s\n",
                    noLog ? "without its log" : "with its log");
        row(
            "server list", rounds, [](const Round& r) { return r.child.update.serverListSeconds; },
            secs);
        row(
            "start -> every pack analysed", rounds,
            [](const Round& r) { return r.child.update.analyseSeconds; }, secs);
        row(
            "start -> every record stored (wall time)", rounds,
            [](const Round& r) { return r.child.update.updateSeconds; }, secs);
        row(
            "  the same without checkpoints", rounds,
            [](const Round& r) { return r.withoutCheckpoints.update.updateSeconds; }, secs);
        row(
            "start -> game start (hole scan, compaction)", rounds,
            [](const Round& r) { return r.child.update.gameStartSeconds; }, secs);
        row(
            "processor time of the whole process", rounds,
            [](const Round& r) { return r.child.cpuSeconds; }, secs);
        row(
            "requests (server list included)", rounds,
            [](const Round& r) { return double(r.traffic.requests); }, count);
        row(
            "  of them for packs", rounds,
            [](const Round& r) { return double(r.traffic.packRequests); }, count);
        row(
            "bytes sent (bodies)", rounds, [](const Round& r) { return double(r.traffic.bytes); },
            mib);
        row(
            "peak resident memory", rounds, [](const Round& r) { return r.child.peakMiB * kMiB; },
            mib);
        std::printf("  The changed records fetched one request each, one connection\n");
        row(
            "wall time", rounds, [](const Round& r) { return r.sequential.seconds; }, secs);
        row(
            "requests", rounds, [](const Round& r) { return double(r.sequential.requests); },
            count);
        row(
            "bytes received", rounds, [](const Round& r) { return double(r.sequential.bytes); },
            mib);
        std::printf("  The changed records over %d connections, nothing checked or written\n",
                    xTaskManager::kSlotCount);
        row(
            "wall time", rounds, [](const Round& r) { return r.parallel.seconds; }, secs);
        std::printf("  The changed packs downloaded whole, one connection\n");
        row(
            "wall time", rounds, [](const Round& r) { return r.whole.seconds; }, secs);
        row(
            "requests", rounds, [](const Round& r) { return double(r.whole.requests); }, count);
        row(
            "bytes received", rounds, [](const Round& r) { return double(r.whole.bytes); }, mib);
        std::printf("  A start with nothing changed: %llu requests, %llu of them for packs\n\n",
                    static_cast<unsigned long long>(quietTraffic.requests),
                    static_cast<unsigned long long>(quietTraffic.packRequests));

        // The goals take the most bytes and the highest peak over all rounds, but the best update
        // time.
        std::vector<double> received =
            valuesOf(rounds, [](const Round& r) { return double(r.traffic.bytes); });
        double bytes = *std::max_element(received.begin(), received.end());
        double wall =
            best(valuesOf(rounds, [](const Round& r) { return r.child.update.updateSeconds; }));
        std::vector<double> peaks =
            valuesOf(rounds, [](const Round& r) { return r.child.peakMiB; });
        double peak = *std::max_element(peaks.begin(), peaks.end());
        std::printf("  %-52s %12s %12s\n", "Goal", "measured", "limit");
        bool met = true;
        auto goal = [&](const char* name, const std::string& measured, const std::string& limit,
                        bool ok) {
            goalLine(name, measured, limit, ok);
            met = met && ok;
        };
        // With a delay, the one-by-one fetch pays a round trip for every record. The update is
        // then compared with the whole-pack download instead.
        if (delayMs == 0) {
            // For example, 100 MiB of changed records allows at most 105 MiB sent in every round.
            double bytesLimit = kBytesGoal * static_cast<double>(changedBytes);
            goal("bytes sent (most) <= 1.05 x changed records", mib(bytes), mib(bytesLimit),
                 bytes <= bytesLimit);
            double timeLimit =
                kTimeGoal *
                best(valuesOf(rounds, [](const Round& r) { return r.sequential.seconds; }));
            goal("update wall time <= 1.3 x one-by-one fetch (best)", secs(wall), secs(timeLimit),
                 wall <= timeLimit);
        } else {
            double timeLimit =
                kLatencyTimeGoal *
                best(valuesOf(rounds, [](const Round& r) { return r.whole.seconds; }));
            goal("update wall time <= 1.25 x whole packs (best)", secs(wall), secs(timeLimit),
                 wall <= timeLimit);
        }
        // Shows what checkpoints cost. For example, a best of 10 s without them allows 11 s with
        // them.
        double plainWall = best(valuesOf(
            rounds, [](const Round& r) { return r.withoutCheckpoints.update.updateSeconds; }));
        goal("update wall time <= 1.10 x without checkpoints (best)", secs(wall),
             secs(kCheckpointTimeGoal * plainWall), wall <= kCheckpointTimeGoal * plainWall);
        goal("requests for packs, nothing changed", count(double(quietTraffic.packRequests)),
             count(0), quietTraffic.packRequests == 0);
        // Peaks are kept in MiB, but mib() expects bytes, so both sides are multiplied by kMiB for
        // printing.
        goal("peak resident memory (most) < 256 MiB", mib(peak * kMiB), mib(kMemoryGoalMiB * kMiB),
             peak < kMemoryGoalMiB);
        // Every server kind run must meet all its goals for exit status 0. Failed runs have
        // already returned 2.
        allMet = allMet && met;
    }
    return allMet ? 0 : 1;
}
