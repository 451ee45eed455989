/*
 * Tests PackManifest against packs built in memory by buildPack and read back through MemoryPack.
 * The first test builds a manifest from a pack and round-trips it through text() and parse. It
 * then checks every directory entry's record bytes, both whole and in blocks, with single flipped
 * bytes and with an altered crc. It ends by checking that packs with one extra or one missing
 * entry are not described. The second test feeds parse a set of malformed texts and expects each
 * to be refused, leaving the manifest empty.
 */
#include <gtest/gtest.h>

#include "PackTestSupport.h"
#include "kernel/MemoryBlocksStream.h"
#include "pack/PackManifest.h"

namespace {

// Three entries: a short text, a 200000-byte entry marked for compression under a backslash path,
// and a zero-length file, so the records cover small, large and empty content.
std::vector<TestEntry> entries() {
    return {{u"a.txt", "hello"},
            {u"maps\\big.bin", std::string(200000, 'm'), true},
            {u"empty.bin", ""}};
}

// Reads the record's raw bytes at the position and size the directory entry gives, so checkRecord
// sees exactly what a reader of the pack would fetch.
std::string recordOf(xInPack& pack, const xFileIndex& fi) {
    std::string bytes(fi.size, '\0');
    pack.read(bytes.data(), fi.recordPos(), fi.size);
    return bytes;
}

}  // namespace

TEST(PackManifest, ProvesEveryRecordAndTheDirectory) {
    std::string bytes = buildPack(entries());
    MemoryPack pack(bytes);
    ASSERT_TRUE(pack.opened());
    PackManifest built;
    ASSERT_TRUE(PackManifest::build(*pack, built));
    PackManifest manifest;
    // Parsing the built text must give back identical text, so text() is a canonical form that
    // survives a round trip.
    ASSERT_TRUE(PackManifest::parse(built.text(), manifest));
    EXPECT_EQ(manifest.text(), built.text());
    EXPECT_EQ(manifest.size(), 3u);
    EXPECT_TRUE(manifest.describes(*pack));

    pack->forEachIndex([&](const xFileIndex& fi) {
        std::string record = recordOf(*pack, fi);
        MemoryStream whole(record.data(), static_cast<uint32_t>(record.size()));
        EXPECT_TRUE(manifest.checkRecord(fi, whole));
        // The same bytes in blocks, as large records arrive.
        MemoryBlocksStream blocks;
        blocks.write(record.data(), static_cast<uint32_t>(record.size()));
        EXPECT_TRUE(manifest.checkRecord(fi, blocks));
        // Any one byte changed, anywhere in the record, is refused.
        for (size_t at : {size_t{0}, record.size() / 2, record.size() - 1}) {
            std::string damaged = record;
            // Flipping only the lowest bit changes exactly one byte, so a refusal can come only
            // from checking the content.
            damaged[at] ^= 0x01;
            MemoryStream stream(damaged.data(), static_cast<uint32_t>(damaged.size()));
            EXPECT_FALSE(manifest.checkRecord(fi, stream)) << fi.hash << " at " << at;
        }
        // A record under another entry's directory values is refused.
        xFileIndex other = fi;
        // Only the crc differs from the real entry while the bytes stay intact, so checkRecord
        // must also compare the directory values and not only the bytes.
        other.crc ^= 1;
        EXPECT_FALSE(manifest.checkRecord(other, whole));
    });

    // A pack with one more entry, or one entry fewer, is not the pack described.
    std::vector<TestEntry> more = entries();
    more.push_back({u"extra.txt", "x"});
    std::string moreBytes = buildPack(more);
    MemoryPack morePack(moreBytes);
    EXPECT_FALSE(manifest.describes(*morePack));
    std::vector<TestEntry> fewer = entries();
    // pop_back drops empty.bin, so even a zero-length entry counts toward describes.
    fewer.pop_back();
    std::string fewerBytes = buildPack(fewer);
    MemoryPack fewerPack(fewerBytes);
    EXPECT_FALSE(manifest.describes(*fewerPack));
}

TEST(PackManifest, ParseRefusesMalformedText) {
    // The good line holds an eight-digit hex hash, a second eight-digit field, a decimal size of
    // 20, type 2 and a 64-character hex digest; each bad case below changes one part of it.
    const std::string digest(64, 'a');
    const std::string header = "velka2 manifest 2\n";
    const std::string good = "0000000a 00000001 20 2 " + digest + "\n";
    PackManifest manifest;
    ASSERT_TRUE(PackManifest::parse(header + good, manifest));
    ASSERT_TRUE(PackManifest::parse(header, manifest));  // an empty pack
    // Each case breaks one rule: the header and its version, a final line end, a 64-digit hex
    // digest, an eight-digit hash, a size at least a sub-head and within 32 bits, a known type,
    // exactly one space between fields, no carriage return, and hashes strictly ascending.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no header", good},
        {"the BLAKE2b version", "velka2 manifest 1\n" + good},
        {"no final line end", header + good.substr(0, good.size() - 1)},
        {"short digest", header + "0000000a 00000001 20 2 " + digest.substr(1) + "\n"},
        {"digest not hex", header + "0000000a 00000001 20 2 " + std::string(64, 'g') + "\n"},
        {"short hash", header + "000000a 00000001 20 2 " + digest + "\n"},
        {"size below a sub-head", header + "0000000a 00000001 8 2 " + digest + "\n"},
        {"size beyond 32 bits", header + "0000000a 00000001 4294967296 2 " + digest + "\n"},
        {"unknown type", header + "0000000a 00000001 20 4 " + digest + "\n"},
        {"extra field", header + "0000000a 00000001 20 2 " + digest + " x\n"},
        {"double blank", header + "0000000a  00000001 20 2 " + digest + "\n"},
        {"carriage return", header + "0000000a 00000001 20 2 " + digest + "\r\n"},
        {"hash repeated", header + good + good},
        {"hashes out of order", header + "0000000b 00000001 20 2 " + digest + "\n" + good},
    };
    // The size check shows that no line read before the fault stays behind; in "hash repeated",
    // for example, one good line precedes the duplicate.
    for (const auto& [name, text] : cases) {
        EXPECT_FALSE(PackManifest::parse(text, manifest)) << name;
        EXPECT_EQ(manifest.size(), 0u) << name;
    }
}
