#pragma once

#include <cstdint>
#include <string>

// One graphics adapter as the statistics record names it.
struct GpuInfo {
    std::string name;  // the adapter's description, UTF-8
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    // Bytes. 64 bits wide: adapters carry more than 4 GiB.
    uint64_t dedicatedVideoMemory = 0;
};
