#pragma once

#include <cstdint>

#include "pack/PackFormat.h"

// The first 12 bytes of a directory entry: what identifies an entry's content. Two packs hold
// the same entry when their triples are equal.
struct IndexTriple {
    uint32_t hash = 0;
    uint32_t crc = 0;
    uint32_t size = 0;

    friend bool operator==(const IndexTriple&, const IndexTriple&) = default;
};

// One 17-byte directory entry.
struct xFileIndex {
    uint32_t hash = 0;    // name hash
    uint32_t crc = 0;     // checksum of the stored payload (of the content in "unpack" packs)
    uint32_t size = 0;    // whole record: 9 + name length + stored size
    uint32_t offset = 0;  // record position relative to kDataStart
    uint8_t type = 0;     // kTypeCompressed, kTypeStored or kTypeEmpty

    IndexTriple triple() const { return {hash, crc, size}; }
    // Absolute file position of the record.
    uint64_t recordPos() const { return pack::kDataStart + static_cast<uint64_t>(offset); }

    void encode(uint8_t out[pack::kIndexEntrySize]) const;
    static xFileIndex decode(const uint8_t in[pack::kIndexEntrySize]);

    friend bool operator==(const xFileIndex&, const xFileIndex&) = default;
};
