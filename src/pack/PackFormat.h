#pragma once

#include <cstdint>

// The numbers of the pack file layout, shared by readers, writers and tools. All integers on
// disk are little-endian and unsigned; records are packed.
//
//   0       header (xPakHead)                          36 bytes
//   36      directory: 16382 slots of xFileIndex       17 bytes each
//   278530  data area: entry records, possibly with holes between them
namespace pack {

inline constexpr uint32_t kPakMagic = 0x7061636B;  // "kcap" on disk
inline constexpr uint32_t kPakVersion = 1;
inline constexpr uint32_t kHeadSize = 36;
inline constexpr uint32_t kIndexEntrySize = 17;
// A pack whose count reaches this is refused, so a writer holds at most one less.
inline constexpr uint32_t kMaxIndexCount = 16382;
inline constexpr uint32_t kIndexAreaSize = kMaxIndexCount * kIndexEntrySize;  // 278494
inline constexpr uint32_t kDataStart = kHeadSize + kIndexAreaSize;            // 278530
// Offsets and `end` are 32-bit: no record may end beyond this position.
inline constexpr uint64_t kMaxPackSize = 0xFFFFFFFFull;

// Entry record: u8 nameLen, u32 zipSize, u32 unzipSize, name, payload.
inline constexpr uint32_t kSubHeadSize = 9;
inline constexpr uint32_t kMaxNameLen = 255;

// Entry types (the last byte of xFileIndex).
inline constexpr uint8_t kTypeCompressed = 1;
inline constexpr uint8_t kTypeStored = 2;
inline constexpr uint8_t kTypeEmpty = 3;

// Directory checksum of a pack without entries.
inline constexpr uint32_t kEmptyXor = 0xFFFFFFFF;
// Start value of every checksum.
inline constexpr uint32_t kCrcStart = 0xFFFFFFFF;

// The name.list entry: u32 magic, u32 version, u32 count, u32 namesSize, count NamePairs of
// 12 bytes (hash, offset, length), then the names area.
inline constexpr uint32_t kNameListMagic = 0x6E616D65;  // "eman" on disk
inline constexpr uint32_t kNameListVersion = 1;
inline constexpr uint32_t kNameListHeadSize = 16;
inline constexpr uint32_t kNamePairSize = 12;

// Limits on numbers read from a pack. No entry content is inflated beyond 1 GiB, nor beyond
// what its stored bytes can inflate to (deflate expands at most 1032 to 1).
inline constexpr uint64_t kMaxContentSize = 1ull << 30;
inline constexpr uint64_t kMaxInflateRatio = 1032;

inline uint16_t loadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t loadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void storeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace pack
