#pragma once

#include <cstdint>

#include "pack/PackFormat.h"

// The 9 bytes that start every entry record, before its name and payload.
struct SubHead {
    uint8_t nameLen = 0;
    uint32_t zipSize = 0;    // payload bytes stored in the pack
    uint32_t unzipSize = 0;  // content length after inflation

    // The record length these numbers imply, in 64 bits so that it cannot wrap.
    uint64_t recordSize() const { return pack::kSubHeadSize + uint64_t{nameLen} + zipSize; }

    void encode(uint8_t out[pack::kSubHeadSize]) const;
    static SubHead decode(const uint8_t in[pack::kSubHeadSize]);
};
