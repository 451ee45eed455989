#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PatchSet.h"

// The yardsticks of an update, fetched with the program's own downloader and dropped as they
// arrive: the changed records over one connection or spread over several (each on a thread
// of its own, by bytes as the task manager spreads them), and the changed packs whole.
class Baseline {
public:
    struct Result {
        bool ok = false;
        double seconds = 0;
        double cpuSeconds = 0;  // of the fetching threads
        uint64_t requests = 0;
        uint64_t bytes = 0;
    };

    // server: "127.0.0.1:<port>", serving the patch directory PatchSet::kPatchDir.
    static Result FetchRecords(const std::string& server,
                               const std::vector<PatchSet::Record>& records,
                               uint32_t connections = 1);
    static Result FetchPacks(const std::string& server, const std::vector<std::string>& packs);
};
