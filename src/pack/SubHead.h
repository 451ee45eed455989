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

    // Whether a compressed payload of zipSize bytes may inflate to unzipSize: a payload is
    // there, and the content stays within 1 GiB and kMaxInflateRatio times the payload. The
    // numbers come from packs and the network, so this holds before anything is allocated.
    bool inflationWithinCaps() const;
    // Inflates the payload (zipSize bytes) into out (room for unzipSize bytes). True only
    // within the caps and when the payload gives exactly unzipSize bytes.
    bool inflate(const void* payload, void* out) const;

    void encode(uint8_t out[pack::kSubHeadSize]) const;
    static SubHead decode(const uint8_t in[pack::kSubHeadSize]);
};
