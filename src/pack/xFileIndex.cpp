/*
 * Writes and reads the 17-byte directory entry: hash, crc, size and offset as 32-bit values at
 * offsets 0, 4, 8 and 12, then the type byte at 16.
 */
#include "pack/xFileIndex.h"

using namespace pack;

void xFileIndex::encode(uint8_t out[kIndexEntrySize]) const {
    storeU32(out, hash);
    storeU32(out + 4, crc);
    storeU32(out + 8, size);
    storeU32(out + 12, offset);
    out[16] = type;
}

xFileIndex xFileIndex::decode(const uint8_t in[kIndexEntrySize]) {
    return {loadU32(in), loadU32(in + 4), loadU32(in + 8), loadU32(in + 12), in[16]};
}
