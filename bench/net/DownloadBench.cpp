// 256 MiB from the in-process test server over one CurlHttpDownLoad (one keep-alive
// connection): as ranges of 4 KiB, 64 KiB and 1 MiB, the way the update reads pack
// records, and as one whole-file download of the same bytes. Shows what a request costs
// beside the bytes it carries.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestServer.h"
#include "kernel/MemoryStream.h"
#include "net/CurlHttpDownLoad.h"

namespace {

constexpr uint32_t kTotal = 256u << 20;

struct Fixture {
    Fixture() {
        std::string bytes(kTotal, '\0');
        for (uint32_t i = 0; i < kTotal; i += 4096) bytes[i] = static_cast<char>(i >> 12);
        server.setContent("/bench/data.bin", std::move(bytes));
    }

    TestServer server;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state, uint64_t requests) {
    double mib = static_cast<double>(kTotal) * state.iterations() / (1 << 20);
    state.counters["MiB"] = benchmark::Counter(mib, benchmark::Counter::kIsRate);
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
}

void BM_Ranges(benchmark::State& state) {
    const uint32_t rangeSize = static_cast<uint32_t>(state.range(0));
    CurlHttpDownLoad downloader;
    downloader.Connect(String::fromUtf8(fixture().server.address() + "/bench"), 80);
    std::vector<char> buffer(rangeSize);
    uint64_t requests = 0;
    for (auto _ : state) {
        for (uint32_t pos = 0; pos < kTotal; pos += rangeSize) {
            MemoryStream stream(buffer.data(), rangeSize);
            if (!downloader.DownloadRange(u"data.bin", pos, rangeSize, appendToStream, &stream)) {
                state.SkipWithError("range failed");
                return;
            }
            ++requests;
        }
    }
    report(state, requests);
}
BENCHMARK(BM_Ranges)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Iterations(1)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// Copies each block into a scratch buffer, as the range sink does.
bool copyBlock(const void* data, uint32_t size, void* context) {
    auto* scratch = static_cast<std::vector<char>*>(context);
    std::memcpy(scratch->data(), data, std::min<size_t>(size, scratch->size()));
    return true;
}

void BM_WholeFile(benchmark::State& state) {
    CurlHttpDownLoad downloader;
    downloader.Connect(String::fromUtf8(fixture().server.address() + "/bench"), 80);
    std::vector<char> scratch(1 << 20);
    uint64_t requests = 0;
    for (auto _ : state) {
        if (!downloader.Download(u"data.bin", copyBlock, &scratch)) {
            state.SkipWithError("download failed");
            return;
        }
        ++requests;
    }
    report(state, requests);
}
BENCHMARK(BM_WholeFile)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
