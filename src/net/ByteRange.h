#pragma once

#include <cstdint>
#include <vector>

// One range of a file's bytes: first .. first + size - 1.
struct ByteRange {
    uint64_t first = 0;
    uint64_t size = 0;

    uint64_t last() const { return first + size - 1; }
    bool operator==(const ByteRange&) const = default;
};

// Receives the bytes of ranges[index] block by block; each block continues where the
// previous block of the same range ended. Returns true when it took the block.
using RangePartSink = bool (*)(size_t index, const void* data, uint32_t size, void* context);

// How a request for several ranges ended.
enum class RangesResult {
    Complete,  // every range arrived whole
    Failed,    // the transfer failed; the ranges the sink received whole are good
    Refused,   // the server does not answer several ranges in one request (it sent one
               // range, the whole file or an error); the sink saw no byte
};
