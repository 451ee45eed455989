#include "Baseline.h"

#include <chrono>

#include "net/CurlHttpDownLoad.h"

namespace {

bool countBytes(const void*, uint32_t size, void* context) {
    *static_cast<uint64_t*>(context) += size;
    return true;
}

String requestPath(const std::string& pack) {
    return String::fromUtf8(std::string(PatchSet::kPatchDir) + "/" + pack);
}

// Runs fetch(downloader, result) on a fresh connection and times it.
template <typename Fetch>
Baseline::Result timed(const std::string& server, Fetch fetch) {
    Baseline::Result result;
    CurlHttpDownLoad downloader;
    if (!downloader.Connect(String::fromUtf8(server), 80))
        return result;
    auto start = std::chrono::steady_clock::now();
    result.ok = fetch(downloader, result);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace

Baseline::Result Baseline::FetchRecords(const std::string& server,
                                        const std::vector<PatchSet::Record>& records) {
    return timed(server, [&](CurlHttpDownLoad& downloader, Result& result) {
        for (const PatchSet::Record& record : records) {
            ++result.requests;
            if (record.pos > UINT32_MAX ||
                !downloader.DownloadRange(requestPath(record.pack),
                                          static_cast<uint32_t>(record.pos), record.size,
                                          countBytes, &result.bytes)) {
                return false;
            }
        }
        return true;
    });
}

Baseline::Result Baseline::FetchPacks(const std::string& server,
                                      const std::vector<std::string>& packs) {
    return timed(server, [&](CurlHttpDownLoad& downloader, Result& result) {
        for (const std::string& pack : packs) {
            ++result.requests;
            if (!downloader.Download(requestPath(pack), countBytes, &result.bytes))
                return false;
        }
        return true;
    });
}
