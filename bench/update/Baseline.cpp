/*
 * Fetches the changed records or the changed packs through CurlHttpDownLoad, counting the bytes
 * and dropping them as they arrive. FetchRecords hands records out by bytes so far to one or more
 * shares, fetches each share through its own downloader and connection (on a thread of its own
 * when there are several), and adds the shares' results together. FetchPacks downloads whole packs
 * one after another over one connection. CPU time is measured per thread with getrusage, so each
 * thread reads its own clock before and after its work.
 */
#include "Baseline.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "net/CurlHttpDownLoad.h"

namespace {

using Clock = std::chrono::steady_clock;

// context must point at a uint64_t; returning true lets the download go on with the next block.
bool countBytes(const void*, uint32_t size, void* context) {
    *static_cast<uint64_t*>(context) += size;
    return true;
}

// Request paths are the pack's relative path under PatchSet::kPatchDir, joined with "/".
String requestPath(const std::string& pack) {
    return String::fromUtf8(std::string(PatchSet::kPatchDir) + "/" + pack);
}

// RUSAGE_THREAD counts only the calling thread, so both readings must be taken on the same thread.
double threadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// One connection fetching its share, one record after another.
void fetchShare(const std::string& server, const std::vector<PatchSet::Record>& records,
                Baseline::Result& result) {
    double cpu = threadCpuSeconds();
    CurlHttpDownLoad downloader;
    result.ok = downloader.Connect(String::fromUtf8(server), 80);
    for (const PatchSet::Record& record : records) {
        // After the first failure the rest of the share is skipped; requests counts only the
        // attempted ranges.
        if (!result.ok)
            break;
        ++result.requests;
        result.ok =
            record.pos <= UINT32_MAX &&
            downloader.DownloadRange(requestPath(record.pack), static_cast<uint32_t>(record.pos),
                                     record.size, countBytes, &result.bytes);
    }
    result.cpuSeconds = threadCpuSeconds() - cpu;
}

}  // namespace

Baseline::Result Baseline::FetchRecords(const std::string& server,
                                        const std::vector<PatchSet::Record>& records,
                                        uint32_t connections) {
    // Each record goes to the connection with the fewest bytes so far, lower index on a tie.
    std::vector<std::vector<PatchSet::Record>> shares(std::max(connections, 1u));
    std::vector<uint64_t> queued(shares.size(), 0);
    for (const PatchSet::Record& record : records) {
        // Example: with queued {4096, 1000} a 500-byte record goes to index 1, leaving {4096,
        // 1500}.
        size_t least = std::min_element(queued.begin(), queued.end()) - queued.begin();
        shares[least].push_back(record);
        queued[least] += record.size;
    }
    // Each thread writes only its own Result, so no lock is needed; join makes the writes visible
    // before they are summed.
    std::vector<Result> results(shares.size());
    auto start = Clock::now();
    // A single share runs on the calling thread.
    if (shares.size() == 1) {
        fetchShare(server, shares[0], results[0]);
    } else {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < shares.size(); ++i)
            threads.emplace_back([&, i] { fetchShare(server, shares[i], results[i]); });
        for (std::thread& t : threads) t.join();
    }
    Result total;
    // seconds is the wall time over all shares, while cpuSeconds is the sum over the threads.
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    total.ok = true;
    for (const Result& r : results) {
        total.ok = total.ok && r.ok;
        total.cpuSeconds += r.cpuSeconds;
        total.requests += r.requests;
        total.bytes += r.bytes;
    }
    return total;
}

Baseline::Result Baseline::FetchPacks(const std::string& server,
                                      const std::vector<std::string>& packs) {
    Result result;
    double cpu = threadCpuSeconds();
    CurlHttpDownLoad downloader;
    // A failed connect returns ok false with zero counts; the wall clock starts after the connect,
    // while CPU time includes it.
    if (!downloader.Connect(String::fromUtf8(server), 80))
        return result;
    auto start = Clock::now();
    result.ok = true;
    for (const std::string& pack : packs) {
        ++result.requests;
        if (!downloader.Download(requestPath(pack), countBytes, &result.bytes)) {
            result.ok = false;
            break;
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpuSeconds = threadCpuSeconds() - cpu;
    return result;
}
