/*
 * Writes and reads the 9-byte sub-head: the name length byte, then the stored size at offset 1 and
 * the inflated size at offset 5. Inflation through zlib happens only after inflationWithinCaps
 * holds.
 */
#include "pack/SubHead.h"

#include <zlib.h>

using namespace pack;

void SubHead::encode(uint8_t out[kSubHeadSize]) const {
    out[0] = nameLen;
    storeU32(out + 1, zipSize);
    storeU32(out + 5, unzipSize);
}

SubHead SubHead::decode(const uint8_t in[kSubHeadSize]) {
    return {in[0], loadU32(in + 1), loadU32(in + 5)};
}

bool SubHead::inflationWithinCaps() const {
    return zipSize != 0 && unzipSize <= kMaxContentSize &&
           unzipSize <= uint64_t{zipSize} * kMaxInflateRatio;
}

bool SubHead::inflate(const void* payload, void* out) const {
    if (!inflationWithinCaps())
        return false;
    uLongf length = unzipSize;
    Bytef none = 0;
    // Empty content gets a local byte as its destination, so out is not written when it has no
    // room. length starts at 0, so only a payload that inflates to nothing passes.
    Bytef* dest = unzipSize ? static_cast<Bytef*>(out) : &none;
    return ::uncompress(dest, &length, static_cast<const Bytef*>(payload), zipSize) == Z_OK &&
           length == unzipSize;
}
