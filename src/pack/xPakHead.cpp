/*
 * Builds, checks and converts the pack header to and from its byte layout, with encode and decode
 * using the same offset for each field.
 */
#include "pack/xPakHead.h"

#include <cstring>

using namespace pack;

xPakHead xPakHead::makeEmpty() {
    xPakHead head;
    head.magic = kPakMagic;
    head.version = kPakVersion;
    head.xorCode = kEmptyXor;
    // An empty pack's file ends where the data area begins, which is the smallest end that isValid
    // accepts.
    head.end = kDataStart;
    return head;
}

bool xPakHead::isValid() const {
    // count must be strictly below kMaxIndexCount, so a header with exactly kMaxIndexCount slots
    // in use is rejected.
    return magic == kPakMagic && version == kPakVersion && count < kMaxIndexCount &&
           end >= kDataStart;
}

void xPakHead::encode(uint8_t out[kHeadSize]) const {
    storeU32(out, magic);
    storeU32(out + 4, version);
    storeU32(out + 8, xorCode);
    storeU16(out + 12, count);
    storeU32(out + 14, end);  // unaligned on purpose: the layout fixes it at byte 14
    // The reserved bytes are copied unchanged from byte 18 to the end of the header.
    std::memcpy(out + 18, reserved, sizeof(reserved));
}

xPakHead xPakHead::decode(const uint8_t in[kHeadSize]) {
    xPakHead head;
    head.magic = loadU32(in);
    head.version = loadU32(in + 4);
    head.xorCode = loadU32(in + 8);
    head.count = loadU16(in + 12);
    head.end = loadU32(in + 14);
    std::memcpy(head.reserved, in + 18, sizeof(head.reserved));
    return head;
}
