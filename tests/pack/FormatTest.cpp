/*
 * Pins the pack's on-disk format and the helpers that compute its values. It covers the name hash,
 * the checksum over buffers and over streams, the header's byte layout and validity limits, and
 * the size of a new empty pack. It also checks an entry record's size, the directory's sort order,
 * and which directory fields the directory checksum covers. Packs are built in memory with
 * buildPack and read back through MemoryPack, so no files are involved.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "PackTestSupport.h"
#include "kernel/MemoryStream.h"
#include "pack/Crc32.h"
#include "pack/NameHash.h"
#include "pack/PackFormat.h"
#include "pack/xFileIndex.h"
#include "pack/xPakHead.h"

using namespace pack;

TEST(PackFormat, NameHashIsFnv1aOverUtf16Bytes) {
    // Case differences and slash against backslash give different hashes, so names must match
    // exactly. The empty name leaves the hash at its starting value.
    EXPECT_EQ(nameHash(u"abc"), 0xAE1E997Du);
    EXPECT_NE(nameHash(u"A"), nameHash(u"a"));
    EXPECT_NE(nameHash(u"a\\b"), nameHash(u"a/b"));
    EXPECT_EQ(nameHash(u""), 0x811C9DC5u);
    EXPECT_EQ(kNameListHash, nameHash(u"name.list"));
}

TEST(PackFormat, ChecksumIsComplementOfStandardCrc32) {
    const char abc[] = "abc";
    // The result is the bitwise complement of zlib's crc32: 0x352441C2 ^ 0xFFFFFFFF is 0xCADBBE3D.
    // Summing zero bytes returns the start value unchanged.
    EXPECT_EQ(Crc32Buffer(abc, 3, kCrcStart), 0xCADBBE3Du);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(abc), 3), 0x352441C2u);
    EXPECT_EQ(Crc32Buffer(abc, 0, 1234), 1234u);
    // In pieces, the running value carries over.
    EXPECT_EQ(Crc32Buffer(abc + 1, 2, Crc32Buffer(abc, 1, kCrcStart)), 0xCADBBE3Du);
}

TEST(PackFormat, StreamChecksumHonoursPositionAndLimit) {
    std::string text = "xxabcdef";
    MemoryStream s(text.data(), static_cast<uint32_t>(text.size()));
    s.seek(2);
    // From position 2 with a limit of 3, only abc is read. A larger limit stops at the stream's
    // end. A null stream, or one already at its end, returns the start value 77.
    EXPECT_EQ(Crc32Stream(&s, 3, kCrcStart), 0xCADBBE3Du);
    s.seek(2);
    EXPECT_EQ(Crc32Stream(&s, 0xFFFFFFFF, kCrcStart), Crc32Buffer("abcdef", 6, kCrcStart));
    EXPECT_EQ(Crc32Stream(nullptr, 10, 77), 77u);
    s.seek(8);
    EXPECT_EQ(Crc32Stream(&s, 10, 77), 77u);
}

TEST(PackFormat, HeaderBytesArePinned) {
    xPakHead head = xPakHead::makeEmpty();
    head.count = 0x0102;
    head.end = 0x0A0B0C0D;
    head.xorCode = 0x11223344;
    uint8_t raw[kHeadSize];
    head.encode(raw);
    // The magic kcap, version 1, xorCode, count and end, each little-endian, fill 18 bytes.
    const uint8_t expected[18] = {'k',  'c',  'a',  'p',  1,    0,    0,    0,    0x44,
                                  0x33, 0x22, 0x11, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(std::memcmp(raw, expected, sizeof(expected)), 0);
    EXPECT_EQ(xPakHead::decode(raw).end, 0x0A0B0C0Du);
}

TEST(PackFormat, HeaderValidityBoundaries) {
    struct Case {
        const char* what;
        void (*change)(xPakHead&);
        bool valid;
    } cases[] = {
        {"fresh", [](xPakHead&) {}, true},
        {"magic", [](xPakHead& h) { h.magic ^= 1; }, false},
        {"version 2", [](xPakHead& h) { h.version = 2; }, false},
        {"count 16381", [](xPakHead& h) { h.count = 16381; }, true},
        {"count 16382", [](xPakHead& h) { h.count = 16382; }, false},
        {"end 278529", [](xPakHead& h) { h.end = kDataStart - 1; }, false},
    };
    // The largest accepted count is 16381, and an end below kDataStart is rejected.
    for (const Case& c : cases) {
        xPakHead h = xPakHead::makeEmpty();
        c.change(h);
        EXPECT_EQ(h.isValid(), c.valid) << c.what;
    }
}

TEST(PackFormat, NewPackIsExactlyTheHeaderAndAnEmptyIndexArea) {
    std::string bytes = buildPack({});
    ASSERT_EQ(bytes.size(), 278530u);
    EXPECT_EQ(kDataStart, 278530u);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(bytes.substr(0, 4), "kcap");
    EXPECT_EQ(loadU32(p + 4), 1u);
    EXPECT_EQ(loadU32(p + 8), 0xFFFFFFFFu);
    EXPECT_EQ(loadU16(p + 12), 0u);
    EXPECT_EQ(loadU32(p + 14), 278530u);
    // After the 18-byte header, with xorCode 0xFFFFFFFF, count 0 and end at kDataStart, the
    // reserved index area is all zeros.
    EXPECT_EQ(bytes.find_first_not_of('\0', 18), std::string::npos);
}

TEST(PackFormat, EntryRecordAndDirectoryLayout) {
    // A stored entry with an empty name and empty content is 9 bytes of sub-head.
    std::string bytes = buildPack({{u"", "", false}, {u"b", "xyz", false}});
    MemoryPack pack(bytes);
    ASSERT_TRUE(pack.opened());
    const xFileIndex* empty = pack->findIndex(nameHash(u""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 9u);
    EXPECT_EQ(empty->type, kTypeEmpty);
    const xFileIndex* b = pack->findIndex(nameHash(u"b"));
    ASSERT_NE(b, nullptr);
    // A record is the 9-byte sub-head plus the name and the content, so b takes 9 + 1 + 3 = 13
    // bytes.
    EXPECT_EQ(b->size, 9u + 1 + 3);
    const char* record = bytes.data() + b->recordPos();
    EXPECT_EQ(std::string(record, 13), std::string("\x01\x03\0\0\0\x03\0\0\0bxyz", 13));
    // On disk the directory is sorted by hash, largest first.
    const auto* dir = reinterpret_cast<const uint8_t*>(bytes.data()) + kHeadSize;
    EXPECT_GT(loadU32(dir), loadU32(dir + kIndexEntrySize));
}

TEST(PackFormat, DirectoryChecksumCoversHashCrcAndSizeOnly) {
    std::string bytes = buildPack({{u"a", "1"}, {u"b", "22"}});
    MemoryPack pack(bytes);
    const uint32_t base = pack->calcXor();
    EXPECT_EQ(base, pack->getHead().xorCode);
    // Change each of the five fields of the first directory slot in turn.
    const struct {
        int offset;
        bool covered;
    } fields[] = {{0, true}, {4, true}, {8, true}, {12, false}, {16, false}};
    for (const auto& f : fields) {
        // Each copy differs from the original in one bit of one slot field, so a changed calcXor
        // shows that the field is covered.
        std::string changed = bytes;
        changed[kHeadSize + f.offset] ^= 0x01;
        MemoryPack other(changed);
        EXPECT_EQ(other->calcXor() != base, f.covered) << "field at " << f.offset;
    }
}
