// Pack benchmarks: adds into one pack at two sizes (the time should grow about linearly),
// directory lookups, and full verification of a 256 MiB pack next to zlib's crc32 over the
// same bytes in memory, which bounds it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "kernel/MemoryStream.h"
#include "pack/NameHash.h"
#include "pack/PackRecord.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

namespace fs = std::filesystem;

namespace {

// Makes one unique temporary directory from the XXXXXX pattern and deletes it, with every pack
// written into it, when the object is destroyed.
class BenchDir {
public:
    BenchDir() {
        std::string pattern = fs::temp_directory_path() / "velka2-packbench-XXXXXX";
        // mkdtemp fills in the trailing X characters of the buffer in place, so the writable
        // pattern.data() is passed and its result becomes the directory's path.
        m_path = ::mkdtemp(pattern.data());
    }
    // remove_all deletes recursively, so packs left by any benchmark go along with the directory.
    ~BenchDir() { fs::remove_all(m_path); }
    // Joins a file name onto the directory with "/" and converts the UTF-8 result into the
    // program's String.
    String at(const std::string& name) const { return String::fromUtf8(m_path + "/" + name); }

private:
    std::string m_path;
};

// The function-local static is created on the first call and shared by every benchmark, so all
// packs land in one directory that is removed at program exit.
BenchDir& benchDir() {
    static BenchDir dir;
    return dir;
}

// A fixed seed gives the same bytes on every run, so sizes and checksums stay comparable between
// runs; each byte is the low 8 bits of one 32-bit draw.
std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Every record carries the same content and differs only in name, e.g. index 42 becomes
// "data\\entry000042.bin"; callers build the records before timing so only the adds are measured.
std::vector<PackRecord> makeRecords(int count, size_t size) {
    std::vector<PackRecord> records(count);
    const std::string content = randomBytes(size, 1);
    for (int i = 0; i < count; ++i)
        PackRecord::make(String::format(u"data\\entry%06d.bin", i), content, false,
                         PackRecord::Crc::Payload, records[i]);
    return records;
}

// Writes a fresh pack from prepared records and aborts the process on the first failed add, so no
// time is ever reported for a partial pack.
void addAll(const String& path, std::vector<PackRecord>& records) {
    xWinOutPack pack;
    pack.open(path);
    for (PackRecord& r : records) {
        // The stream's length is the record's byte count narrowed to 32 bits.
        MemoryStream src(r.bytes.data(), static_cast<uint32_t>(r.bytes.size()));
        if (!pack.addFileData(r.index, src).ok())
            std::abort();
    }
    pack.close();
}

// Records are built once outside the loop; each iteration times writing a pack of count 4 KiB
// entries from scratch.
void BM_AddEntries(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<PackRecord> records = makeRecords(count, 4096);
    const String path = benchDir().at("adds.pak");
    for (auto _ : state) {
        // Deleting the previous iteration's pack is kept out of the timing; on the first iteration
        // there is no file yet, which remove treats as nothing to do.
        state.PauseTiming();
        fs::remove(path.toUtf8());
        state.ResumeTiming();
        addAll(path, records);
    }
    // Items are entries added, so the items-per-second figure reads as entries per second.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddEntries)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

// The 16000-entry pack with 16-byte entries is built and opened before the timed loop, so only
// findIndex is measured.
void BM_Lookup(benchmark::State& state) {
    const String path = benchDir().at("lookup.pak");
    std::vector<PackRecord> records = makeRecords(16000, 16);
    addAll(path, records);
    xWinInPack pack;
    pack.open(path);
    std::vector<uint32_t> hashes;
    for (const PackRecord& r : records) hashes.push_back(r.index.hash);
    // A fixed shuffle seed makes the lookup order unrelated to insertion order yet the same on
    // every run.
    std::shuffle(hashes.begin(), hashes.end(), std::mt19937(2));
    size_t i = 0;
    for (auto _ : state) {
        // DoNotOptimize keeps the lookup's result alive so the call cannot be dropped; each
        // iteration is one lookup.
        benchmark::DoNotOptimize(pack.findIndex(hashes[i]));
        // The index wraps to 0 after all 16000 hashes have been looked up once.
        i = (i + 1) % hashes.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup);

// 256 MiB split into 64 KiB entries gives 4096 entries in the verify pack.
constexpr size_t kVerifyBytes = 256u << 20;
constexpr size_t kVerifyEntry = 64u << 10;

// The lambda runs only on the first call, so the 256 MiB pack is written once and before
// BM_VerifyPack's timed loop starts; later calls return the same path.
const String& verifyPack() {
    static const String path = [] {
        String p = benchDir().at("verify.pak");
        xWinOutPack pack;
        pack.open(p);
        const std::string content = randomBytes(kVerifyEntry, 3);
        for (size_t i = 0; i < kVerifyBytes / kVerifyEntry; ++i) {
            PackRecord r;
            // Distinct content per entry keeps every checksum different.
            std::string c = content;
            // The first sizeof(size_t) bytes of each copy are overwritten with the entry's number
            // in native byte order, e.g. entry 5 starts with the value 5.
            std::memcpy(c.data(), &i, sizeof(i));
            PackRecord::make(String::format(u"big\\%06d", static_cast<int>(i)), c, false,
                             PackRecord::Crc::Payload, r);
            MemoryStream src(r.bytes.data(), static_cast<uint32_t>(r.bytes.size()));
            pack.addFileData(r.index, src);
        }
        pack.close();
        return p;
    }();
    return path;
}

// Each iteration opens the pack afresh, runs checkAll, then checks every entry's stream against
// the crc and size in its index; once ok is false, later entries are no longer CRC-checked.
void BM_VerifyPack(benchmark::State& state) {
    const String& path = verifyPack();
    for (auto _ : state) {
        xWinInPack pack;
        bool ok = pack.open(path) && pack.checkAll();
        pack.forEachIndex([&](const xFileIndex& fi) {
            auto s = pack.getStream(fi.hash);
            ok = ok && s && s->checkCrc(fi.crc, fi.size);
        });
        if (!ok)
            state.SkipWithError("verification failed");
    }
    // Bytes are counted as the 256 MiB of content, the same figure BM_Crc32InMemory uses, so the
    // two rates in the ratio compare like with like.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kVerifyBytes));
}
BENCHMARK(BM_VerifyPack)->Unit(benchmark::kMillisecond);

// zlib's crc32 over 256 MiB generated before the loop, with a seed of its own; it is the in-memory
// bound for the verify rate.
void BM_Crc32InMemory(benchmark::State& state) {
    const std::string bytes = randomBytes(kVerifyBytes, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kVerifyBytes));
}
BENCHMARK(BM_Crc32InMemory)->Unit(benchmark::kMillisecond);

// Prints the console report and, after it, the two ratios the numbers are judged by.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour output is used only when stdout is a terminal, so redirected output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // Prints the runs first, then remembers times under the full run name such as
    // "BM_AddEntries/1600" and the byte rate under the bare function name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            m_real[run.benchmark_name()] = run.GetAdjustedRealTime();
            m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            // Only runs that called SetBytesProcessed carry a bytes_per_second counter, i.e.
            // BM_VerifyPack and BM_Crc32InMemory here.
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                m_rate[run.run_name.function_name] = rate->second;
        }
    }
    // Runs once after every benchmark; each ratio is printed only when both of its runs were
    // reported, so a benchmark filter that skips one leaves that line out.
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Example: 20 ms of CPU time for 1600 entries and 220 ms for 16000 prints 11, just above
        // the linear 10.
        const std::string small = "BM_AddEntries/1600", large = "BM_AddEntries/16000";
        // The file system's own write-back runs outside the process: CPU time shows what the
        // pack code costs, real time what a user waits.
        if (m_real.count(small) && m_real.count(large))
            std::cout << "adds: 16000 entries take " << m_cpu[large] / m_cpu[small]
                      << " times the CPU time of 1600 (" << m_real[large] / m_real[small]
                      << " times the real time; linear 10, limit 15)\n";
        // Example: verify at 1500 MiB/s beside crc32 at 3000 MiB/s prints 50 %.
        if (m_rate.count("BM_VerifyPack") && m_rate.count("BM_Crc32InMemory"))
            std::cout << "verify: " << m_rate["BM_VerifyPack"] / (1 << 20) << " MiB/s, "
                      << 100.0 * m_rate["BM_VerifyPack"] / m_rate["BM_Crc32InMemory"]
                      << "% of crc32 in memory (" << m_rate["BM_Crc32InMemory"] / (1 << 20)
                      << " MiB/s)\n";
    }

private:
    // Adjusted real time per full run name.
    std::map<std::string, double> m_real;
    // Adjusted CPU time per full run name.
    std::map<std::string, double> m_cpu;
    // Bytes per second per benchmark function name.
    std::map<std::string, double> m_rate;
};

}  // namespace

// Initialize consumes the library's command-line flags before the runs go through the ratio
// reporter instead of the default one.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
