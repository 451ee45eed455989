#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PatchSet.h"

// The yardsticks of an update, fetched with the program's own downloader over one connection
// and dropped as they arrive: the changed records one after another, and the changed packs
// whole.
class Baseline {
public:
    struct Result {
        bool ok = false;
        double seconds = 0;
        uint64_t requests = 0;
        uint64_t bytes = 0;
    };

    // server: "127.0.0.1:<port>", serving the patch directory PatchSet::kPatchDir.
    static Result FetchRecords(const std::string& server,
                               const std::vector<PatchSet::Record>& records);
    static Result FetchPacks(const std::string& server, const std::vector<std::string>& packs);
};
