// bench_check: the repair checker over the update benchmark's patch set. Generates the patch
// set, installs version 1 and measures in one run:
//   - the local resource check over the installation, its packs in the page cache, against
//     zlib's crc32 over the same packs' bytes in memory (goal: at least 80 % of that rate);
//   - the file server check of the served packs: the requests and bytes it costs, against one
//     range request per entry's sub-head.
// Exit status: 0 when the goal was met, 1 when it was missed, 2 when the run failed.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "BenchServer.h"
#include "PatchFixture.h"
#include "PatchSet.h"
#include "launcher/Paths.h"
#include "launcher/checker/CheckList.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/FileServiceParser.h"
#include "pack/Crc32.h"
#include "pack/PackFormat.h"
#include "pack/xWinInPack.h"
#include "update/FakeUpdateHost.h"

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kRateGoal = 0.8;

template <typename Fn>
double bestSeconds(int rounds, Fn fn) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto began = std::chrono::steady_clock::now();
        fn();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    return best;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("The repair checker over the update benchmark's patch set");
    PatchSet::Options options;
    int rounds = 5;
    app.add_option("--packs", options.packs, "packs in the patch set");
    app.add_option("--entries", options.entriesPerPack, "entries per pack");
    app.add_option("--rounds", rounds, "rounds; the best is compared");
    CLI11_PARSE(app, argc, argv);

    PatchFixture fixture;
    BenchServer server(fixture.root().path() + "/patch");
    PatchSet patchSet(fixture, options);
    if (!patchSet.PublishVersion1(server.address()) || !patchSet.InstallVersion1()) {
        std::fprintf(stderr, "bench_check: the patch set could not be written\n");
        return 2;
    }
    std::string sources = server.address() + ",srv";
    ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
    SetExeDirForTesting(fixture.installDir());
    if (::chdir(fixture.installPath("").c_str()) != 0)
        return 2;
    ::sync();

    // The packs' bytes in memory (which also brings the files into the page cache), and the
    // bytes the check reads: every entry's record.
    std::vector<std::string> packs;
    uint64_t packBytes = 0, recordBytes = 0, entries = 0;
    for (const std::string& rel : patchSet.packs()) {
        packs.push_back(readFile(fixture.installPath(rel)));
        packBytes += packs.back().size();
        xWinInPack pack;
        if (!pack.open(String::fromUtf8(fixture.installPath(rel))))
            return 2;
        pack.forEachIndex([&](const xFileIndex& fi) {
            recordBytes += fi.size;
            ++entries;
        });
    }

    volatile uint32_t sink = 0;
    double crcSeconds = bestSeconds(rounds, [&] {
        for (const std::string& bytes : packs)
            sink = sink ^ Crc32Buffer(bytes.data(), bytes.size(), pack::kCrcStart);
    });

    FakeUpdateHost host;
    DamagedPackSet damaged;
    FileServiceParser serverList(host);
    CheckList list(CheckContext{serverList, damaged, fixture.installDir() + u"data\\"});
    list.initUI();
    CheckItem& local = *list.items()[3];
    double checkSeconds = bestSeconds(rounds, [&] { local.run(); });
    if (damaged.PackCount() != 0) {
        std::fprintf(stderr, "bench_check: the intact installation was found damaged\n");
        return 2;
    }

    CheckItem& remote = *list.items()[2];
    server.clearTraffic();
    double remoteSeconds = bestSeconds(1, [&] { remote.run(); });
    BenchServer::Traffic traffic = server.traffic();
    if (remote.hasError()) {
        std::fprintf(stderr, "bench_check: the file server check failed\n");
        return 2;
    }

    double crcRate = packBytes / kMiB / crcSeconds;
    double checkRate = recordBytes / kMiB / checkSeconds;
    double share = checkRate / crcRate;
    std::printf(
        "Check benchmark: %zu packs, %llu entries, %.1f MiB of packs (%.1f MiB of records)\n",
        packs.size(), static_cast<unsigned long long>(entries), packBytes / kMiB,
        recordBytes / kMiB);
    std::printf("Best of %d rounds, packs in the page cache:\n", rounds);
    std::printf("  zlib crc32 over the packs in memory     %8.3f s  %8.0f MiB/s\n", crcSeconds,
                crcRate);
    std::printf(
        "  local resource check (records)          %8.3f s  %8.0f MiB/s  = %.0f %% (goal %.0f "
        "%%)\n",
        checkSeconds, checkRate, share * 100, kRateGoal * 100);
    std::printf("File server check of the served packs (one run, loopback):\n");
    std::printf("  %.3f s, %llu requests (%llu ranges), %.2f MiB received\n", remoteSeconds,
                static_cast<unsigned long long>(traffic.requests),
                static_cast<unsigned long long>(traffic.rangeRequests), traffic.bytes / kMiB);
    std::printf("  one request per sub-head would be %llu range requests\n",
                static_cast<unsigned long long>(entries + 2 * packs.size()));
    return share >= kRateGoal ? 0 : 1;
}
