#pragma once

#include <cstdint>

class Stream;

// The pack checksum: reflected CRC-32 (polynomial 0xEDB88320) started at 0xFFFFFFFF without
// the final inversion, i.e. the complement of the standard CRC-32. Both functions carry a
// running value so that content can be checked in pieces: start with pack::kCrcStart, the
// final running value is the checksum. Safe from any thread.

// The running value after len bytes of data; len 0 returns r unchanged.
uint32_t Crc32Buffer(const void* data, uint64_t len, uint32_t r);

// The running value after at most limit bytes of stream from its position (0xFFFFFFFF: to the
// end), read in pieces and stopping at the first failed read. A null stream or nothing to
// read returns r unchanged.
uint32_t Crc32Stream(Stream* stream, uint32_t limit, uint32_t r);
