#pragma once

#include <cstdint>

#include "pack/PackFormat.h"

// The 36-byte header at the start of every pack.
struct xPakHead {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t xorCode = 0;  // directory checksum; kEmptyXor without entries
    uint16_t count = 0;    // directory slots in use
    uint32_t end = 0;      // file length after the last write; at least kDataStart
    uint8_t reserved[18] = {};

    // A fresh pack: no entries, data area empty.
    static xPakHead makeEmpty();
    // Magic, version, count below the slot limit and end not before the data start.
    bool isValid() const;

    void encode(uint8_t out[pack::kHeadSize]) const;
    static xPakHead decode(const uint8_t in[pack::kHeadSize]);
};
