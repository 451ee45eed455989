/*
 * Tests for reading packs. Each test builds a pack in memory with buildPack, opens it through
 * MemoryPack and checks that stored, deflated and empty entries read back, and that stream windows
 * refuse seeks past their end. Damaged headers, directories and records must either fail the full
 * check or yield no stream, without crashing. The helpers patch a 32-bit field at a byte position
 * and find a directory slot or index entry by hash, so each case damages a good pack in exactly
 * one place. Directory comparison, the name.list hash-to-name map and per-entry verification are
 * also covered, the last both in memory and on disk.
 */
#include <gtest/gtest.h>

#include <map>

#include "PackTestSupport.h"
#include "pack/NameHash.h"
#include "pack/PackFormat.h"
#include "pack/xNameFile.h"
#include "pack/xWinInPack.h"

using namespace pack;

namespace {

const std::string kText = "The quick brown fox jumps over the lazy dog. ";

std::string repeated(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kText;
    return s;
}

// Writes v at byte pos of the string's buffer without a bounds check, so pos + 4 must lie within
// the string.
void patchU32(std::string& bytes, uint64_t pos, uint32_t v) {
    storeU32(reinterpret_cast<uint8_t*>(bytes.data()) + pos, v);
}

// File position of the directory slot that holds hash.
uint64_t slotOf(const std::string& bytes, uint32_t hash) {
    // Compares the first 4 bytes of each slot, starting right after the header. The loop has no
    // upper bound, so hash must be in the directory.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (uint64_t pos = kHeadSize;; pos += kIndexEntrySize)
        if (loadU32(p + pos) == hash)
            return pos;
}

// Opens a throwaway reader and copies the entry out, so the result stays valid after the pack is
// gone. The dereference assumes the name is present.
xFileIndex entryOf(std::string& bytes, const char16_t* name) {
    MemoryPack pack(bytes);
    return *pack->findIndex(nameHash(name));
}

}  // namespace

TEST(PackReader, ReadsStoredCompressedAndEmptyEntries) {
    const std::string big = repeated(100);
    std::string bytes = buildPack(
        {{u"stored.txt", "plain bytes"}, {u"dir\\zipped.txt", big, true}, {u"empty.txt", ""}});
    MemoryPack pack(bytes);
    ASSERT_TRUE(pack.opened());
    EXPECT_EQ(pack->indexCount(), 3u);

    String name;
    // Passing &name asks getStream to report the entry's name along with the stream.
    auto stored = pack->getStream(nameHash(u"stored.txt"), &name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(name, String(u"stored.txt"));
    EXPECT_FALSE(stored->isCompressed());
    EXPECT_EQ(readAll(*stored), "plain bytes");

    auto zipped = pack->getStream(nameHash(u"dir\\zipped.txt"));
    ASSERT_TRUE(zipped);
    EXPECT_TRUE(zipped->isCompressed());
    EXPECT_EQ(zipped->getName(), String(u"dir\\zipped.txt"));
    EXPECT_EQ(readAll(*zipped), big);
    // zipSize is the compressed length from the record's sub-head. It must be below the 4500 bytes
    // of content.
    EXPECT_LT(zipped->subHead().zipSize, big.size());

    auto empty = pack->getStream(nameHash(u"empty.txt"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    char c;
    // An empty entry still gives a stream, but any read from it fails at once.
    EXPECT_FALSE(empty->read(&c, 1, nullptr));

    for (const char16_t* n : {u"stored.txt", u"dir\\zipped.txt", u"empty.txt"}) {
        const xFileIndex* fi = pack->findIndex(nameHash(n));
        auto s = pack->getStream(fi->hash);
        // The right crc and size must pass. The same crc with its low bit flipped must fail, which
        // shows that checkCrc compares the value.
        EXPECT_TRUE(s->checkCrc(fi->crc, fi->size)) << String(n).toUtf8();
        EXPECT_FALSE(s->checkCrc(fi->crc ^ 1, fi->size)) << String(n).toUtf8();
    }
    EXPECT_TRUE(pack->checkAll());
    // A name that is not in the directory gives a null stream, not an error stream.
    EXPECT_FALSE(pack->getStream(nameHash(u"missing")));
}

// The window is the 10 content bytes. Seeking to 7 and asking for 16 returns the 3 bytes left,
// still reporting success. Seeking to 10 (the end) is allowed and 11 is not. 0x100000000 is 2^32,
// beyond the 32-bit positions a window can hold.
TEST(PackReader, StoredStreamWindowEdges) {
    std::string bytes = buildPack({{u"a", "0123456789"}});
    MemoryPack pack(bytes);
    auto s = pack->getStream(nameHash(u"a"));
    ASSERT_TRUE(s);
    char buf[16];
    uint32_t got = 0;
    ASSERT_TRUE(s->seek(7));
    EXPECT_TRUE(s->read(buf, 16, &got));
    EXPECT_EQ(std::string(buf, got), "789");
    EXPECT_FALSE(s->read(buf, 1, &got));  // at the end of the window
    EXPECT_TRUE(s->seek(10));
    EXPECT_FALSE(s->seek(11));
    EXPECT_FALSE(s->seek(0x100000000ull));
}

// A pack with no entries still opens, and its full check passes because there is nothing to fail.
TEST(PackReader, EmptyPackOpensAndFindsNothing) {
    std::string bytes = buildPack({});
    MemoryPack pack(bytes);
    ASSERT_TRUE(pack.opened());
    EXPECT_EQ(pack->findIndex(nameHash(u"abc")), nullptr);
    EXPECT_FALSE(pack->getStream(nameHash(u"abc")));
    EXPECT_TRUE(pack->checkAll());
}

TEST(PackReader, CountOfSlotLimitIsRefused) {
    std::string bytes = buildPack({{u"a", "1"}});
    // Bytes 12 and 13 hold the 16-bit entry count, low byte first. With 16382 written there, the
    // reader refuses to open and then reports no entries at all.
    bytes[12] = static_cast<char>(16382 & 0xFF);
    bytes[13] = static_cast<char>(16382 >> 8);
    MemoryPack pack(bytes);
    EXPECT_FALSE(pack.opened());
    EXPECT_EQ(pack->indexCount(), 0u);
}

TEST(PackReader, UnknownTypeGivesNoStream) {
    std::string bytes = buildPack({{u"a", "1"}});
    // Byte 16 of a slot holds the entry's type. The value 4 must make getStream return nothing
    // rather than read the record some other way.
    bytes[slotOf(bytes, nameHash(u"a")) + 16] = 4;
    MemoryPack pack(bytes);
    EXPECT_FALSE(pack->getStream(nameHash(u"a")));
}

TEST(PackReader, UnreadableDirectoryLeavesNoEntries) {
    std::string bytes = buildPack({{u"a", "1"}, {u"b", "2"}});
    // Only the first of two slots survives. The header alone opens, but because the directory
    // cannot be read whole, not even that first entry is kept, and the full check fails.
    bytes.resize(kHeadSize + kIndexEntrySize);  // header and half the directory
    MemoryPack pack(bytes);
    EXPECT_TRUE(pack.opened());  // the header alone is valid
    EXPECT_EQ(pack->indexCount(), 0u);
    EXPECT_FALSE(pack->getStream(nameHash(u"a")));
    EXPECT_FALSE(pack->checkAll());
}

// Each row damages a good pack in one way; the full check must fail, and no entry of it may
// bring the program down.
TEST(PackReader, FullCheckFailsOnEachKindOfDamage) {
    // The good pack has a stored, a compressed and an empty entry, so every damage case meets each
    // kind of record.
    const std::string good = buildPack({{u"a", "alpha"}, {u"b", repeated(20), true}, {u"c", ""}});
    struct Case {
        const char* what;
        void (*damage)(std::string&);
    } cases[] = {
        {"stored checksum", [](std::string& b) { b[8] ^= 1; }},
        {"magic", [](std::string& b) { b[0] = 'x'; }},
        {"version", [](std::string& b) { b[4] = 2; }},
        {"end below data start", [](std::string& b) { patchU32(b, 14, kDataStart - 1); }},
        {"sub-head size", [](std::string& b) { b[entryOf(b, u"a").recordPos() + 1] ^= 0x10; }},
        {"name length", [](std::string& b) { b[entryOf(b, u"a").recordPos()] = 7; }},
        {"record beyond the file", [](std::string& b) { b.resize(b.size() - 1); }},
        {"offset beyond the file",
         [](std::string& b) { patchU32(b, slotOf(b, nameHash(u"c")) + 12, 0x00FFFFFF); }},
    };
    // Each case starts from a fresh copy of the good bytes, so only one kind of damage is present
    // at a time.
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        MemoryPack pack(bytes);
        // Either a refused open or a failed full check is accepted.
        EXPECT_FALSE(pack.opened() && pack->checkAll()) << c.what;
        // The streams are requested only to exercise the reader on damaged input. Their results
        // are ignored, and the loop passes as long as nothing crashes.
        for (const char16_t* n : {u"a", u"b", u"c"}) pack->getStream(nameHash(n));
    }
    std::string bytes = good;
    // The undamaged copy must pass, so each failure above comes from its damage alone.
    EXPECT_TRUE(MemoryPack(bytes)->checkAll());
}

// Numbers in a hostile pack that would make a trusting reader allocate, wrap or overrun.
TEST(PackReader, HostileRecordsGiveNoStream) {
    // This is static so that the capture-less lambdas below, which must convert to plain function
    // pointers, can still use big.size().
    static const std::string big = repeated(50);
    const std::string good = buildPack({{u"s", "stored!"}, {u"z", big, true}});
    struct Case {
        const char* what;
        const char16_t* entry;
        void (*damage)(std::string&);
    } cases[] = {
        {"stored sizes differ", u"s",
         [](std::string& b) { patchU32(b, entryOf(b, u"s").recordPos() + 5, 1000); }},
        {"huge content", u"z",
         [](std::string& b) { patchU32(b, entryOf(b, u"z").recordPos() + 5, 0x7FFFFFFF); }},
        {"content one byte short", u"z",
         [](std::string& b) {
             // Record byte 5 starts the content size. Off by one in either direction, the inflated
             // data no longer matches it.
             patchU32(b, entryOf(b, u"z").recordPos() + 5, static_cast<uint32_t>(big.size() - 1));
         }},
        {"content one byte long", u"z",
         [](std::string& b) {
             patchU32(b, entryOf(b, u"z").recordPos() + 5, static_cast<uint32_t>(big.size() + 1));
         }},
        {"size wraps at 32 bits", u"s",
         [](std::string& b) {
             // zipSize + 9 + nameLen = 2^32 + 2, which a 32-bit sum would take for 2
             patchU32(b, entryOf(b, u"s").recordPos() + 1, 0xFFFFFFF8);
             // The name "s" is one byte, so nameLen is 1 and the sum is 0xFFFFFFF8 + 9 + 1.
             // Setting the directory size (slot byte 8) to 2 makes the entry agree with the
             // wrapped sum, so only a wide check rejects it.
             patchU32(b, slotOf(b, nameHash(u"s")) + 8, 2);
         }},
        {"record past the end", u"s",
         [](std::string& b) {
             // Content and compressed sizes are both 2^20, and the slot size is 2^20 + 10, which
             // is 9 sub-head bytes plus the 1-byte name. The record is consistent with itself but
             // runs far past the end of the small file.
             uint64_t slot = slotOf(b, nameHash(u"s"));
             patchU32(b, entryOf(b, u"s").recordPos() + 1, 1 << 20);
             patchU32(b, entryOf(b, u"s").recordPos() + 5, 1 << 20);
             patchU32(b, slot + 8, (1 << 20) + 10);
         }},
        {"corrupt deflate stream", u"z",
         [](std::string& b) { b[entryOf(b, u"z").recordPos() + 9 + 1 + 4] ^= 0x55; }},
    };
    // The header is untouched, so the pack must still open. Only the damaged entry's stream is
    // refused.
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        MemoryPack pack(bytes);
        ASSERT_TRUE(pack.opened()) << c.what;
        EXPECT_FALSE(pack->getStream(nameHash(c.entry))) << c.what;
    }
}

// compareIndex fills the first list with this pack's entries that are absent or differ in the
// other pack, and the second with entries only the other pack has. "changed" differs because its
// content and crc differ.
TEST(PackReader, CompareIndexListsWhatDiffers) {
    std::string a = buildPack({{u"same", "1"}, {u"changed", "old"}, {u"onlyMine", "x"}});
    std::string b = buildPack({{u"same", "1"}, {u"changed", "new"}, {u"onlyTheirs", "y"}});
    MemoryPack mine(a), theirs(b);
    std::vector<IndexTriple> m, t;
    // &*theirs takes a raw pointer to the reader inside the MemoryPack.
    mine->compareIndex(&*theirs, m, t);
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].hash, nameHash(u"onlyTheirs"));
    // The test does not rely on the order of the first list, so it searches for both hashes.
    std::vector<uint32_t> mineHashes{m[0].hash, m[1].hash};
    EXPECT_NE(std::find(mineHashes.begin(), mineHashes.end(), nameHash(u"changed")),
              mineHashes.end());
    EXPECT_NE(std::find(mineHashes.begin(), mineHashes.end(), nameHash(u"onlyMine")),
              mineHashes.end());

    MemoryPack again(a);
    // Comparing against an identical pack must empty both lists, including the results left over
    // from the previous call.
    mine->compareIndex(&*again, m, t);
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(t.empty());

    m = {{1, 2, 3}};
    // With no other pack, compareIndex leaves the lists as they were, so the preset single triple
    // survives.
    mine->compareIndex(nullptr, m, t);
    EXPECT_EQ(m.size(), 1u);
}

TEST(PackReader, CompareIndexIgnoresNameList) {
    // The name list exists in only one pack, yet it is not reported as a difference.
    std::string withList = buildPack({{u"a", "1"}, {u"name.list", xNameFile::encode({})}});
    std::string without = buildPack({{u"a", "1"}});
    MemoryPack one(withList), two(without);
    std::vector<IndexTriple> m, t;
    one->compareIndex(&*two, m, t);
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(t.empty());
}

TEST(NameFile, MapsHashesToNames) {
    // Each pair maps a name's hash to its ANSI bytes. The Chinese name is stored in the ANSI code
    // page and must come back as the same UTF-16 text.
    std::string list = xNameFile::encode({{nameHash(u"a\\b.txt"), "a\\b.txt"},
                                          {nameHash(u"地圖.dat"), String(u"地圖.dat").toAnsi()}});
    std::string bytes = buildPack({{u"name.list", list, true}, {u"a\\b.txt", "1"}});
    MemoryPack pack(bytes);
    xNameFile names;
    ASSERT_TRUE(names.init(*pack));
    // On a hit getName overwrites out. On a miss it returns false and leaves out holding the
    // previous value.
    String out = u"unchanged";
    EXPECT_TRUE(names.getName(nameHash(u"地圖.dat"), out));
    EXPECT_EQ(out, String(u"地圖.dat"));
    EXPECT_FALSE(names.getName(nameHash(u"other"), out));
    EXPECT_EQ(out, String(u"地圖.dat"));
}

TEST(NameFile, EmptyListIsSixteenBytes) {
    std::string list = xNameFile::encode({});
    // The encoded list has a 16-byte header: magic at 0, count at 8 and names-area size at 12, as
    // the damage cases below patch them. With no pairs, nothing follows the header.
    EXPECT_EQ(list.size(), 16u);
    std::string bytes = buildPack({{u"name.list", list}});
    MemoryPack pack(bytes);
    xNameFile names;
    EXPECT_TRUE(names.init(*pack));
    EXPECT_TRUE(names.names().empty());
}

TEST(NameFile, DamagedListsLeaveTheMapEmpty) {
    const std::string good = xNameFile::encode({{1, "one"}, {2, "two"}});
    struct Case {
        const char* what;
        void (*damage)(std::string&);
        const char* logged;
        size_t left;
    } cases[] = {
        {"magic", [](std::string& l) { l[0] = 'x'; }, "magic:", 0},
        {"count above the slot limit", [](std::string& l) { patchU32(l, 8, 16383); }, "count:", 0},
        {"pairs cut off", [](std::string& l) { l.resize(20); }, "read NamePairname.list failured",
         0},
        {"names area too long", [](std::string& l) { patchU32(l, 12, 1000); },
         "read namesizename.list failured", 0},
        {"pair outside the names area",
         [](std::string& l) { patchU32(l, 16 + 12 + 4, 0xFFFFFFF0); }, nullptr, 1},
    };
    // Header damage empties the map and logs one line, located by a substring of the message as
    // the code emits it. For the pair case, 16 + 12 + 4 points inside a later pair, so only that
    // pair is dropped, one name is left and nothing is checked in the log.
    for (const Case& c : cases) {
        std::string list = good;
        c.damage(list);
        std::string bytes = buildPack({{u"name.list", list}});
        MemoryPack pack(bytes);
        LogCapture log;
        xNameFile names;
        names.init(*pack);
        EXPECT_EQ(names.names().size(), c.left) << c.what;
        if (c.logged) {
            ASSERT_EQ(log.lines.size(), 1u) << c.what;
            EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        }
    }
    // A pack without name.list makes init fail, with exactly one line logged.
    std::string bytes = buildPack({{u"a", "1"}});
    MemoryPack pack(bytes);
    LogCapture log;
    xNameFile names;
    EXPECT_FALSE(names.init(*pack));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "xNameFile::init getStream of name.list failured:");
}

TEST(PackReader, VerifyEntriesFindsDamageInMemoryAndInAMappedFile) {
    std::string bytes = buildPack({{u"a.txt", repeated(20)},
                                   {u"dir\\zipped.txt", repeated(40), true},
                                   {u"empty.txt", ""},
                                   {u"b.txt", "bee"}});
    xFileIndex zipped = entryOf(bytes, u"dir\\zipped.txt");
    xFileIndex stored = entryOf(bytes, u"a.txt");
    // recordPos() + size - 1 is the last byte of the record, inside the deflated payload, so the
    // record still reads but its checksum fails.
    bytes[zipped.recordPos() + zipped.size - 1] ^= 0x01;  // payload: the checksum fails
    // Setting a.txt's zipSize to 7 makes the sub-head disagree with the directory size, so the
    // record cannot be read at all.
    patchU32(bytes, stored.recordPos() + 1, 7);           // zipSize: the record no longer fits
    TempDir dir;
    writeFile(dir.file("p.pak"), bytes);

    using Results = std::map<uint32_t, std::pair<xInPack::EntryCheck, String>>;
    // Collects one result per hash. Returning true asks verifyEntries to go on to the next entry.
    auto verify = [](xInPack& pack) {
        Results results;
        uint64_t lastPos = 0;
        pack.verifyEntries(
            [&](const xFileIndex& fi, xInPack::EntryCheck result, const String& name) {
                // Entries arrive in ascending record position, not in directory order.
                EXPECT_GE(fi.recordPos(), lastPos);  // file order
                lastPos = fi.recordPos();
                results[fi.hash] = {result, name};
                return true;
            });
        return results;
    };
    // Only the checksum failure carries the name read from its record. Unreadable and intact
    // entries report an empty name.
    const Results expected = {
        {nameHash(u"a.txt"), {xInPack::EntryCheck::kUnreadable, String()}},
        {nameHash(u"dir\\zipped.txt"), {xInPack::EntryCheck::kChecksum, u"dir\\zipped.txt"}},
        {nameHash(u"empty.txt"), {xInPack::EntryCheck::kIntact, String()}},
        {nameHash(u"b.txt"), {xInPack::EntryCheck::kIntact, String()}},
    };
    MemoryPack memory(bytes);
    ASSERT_TRUE(memory.opened());
    // The in-memory reader and the reader opened from the written file must report identical
    // results.
    EXPECT_EQ(verify(*memory), expected);
    xWinInPack file;
    ASSERT_TRUE(file.open(dir.at("p.pak")));
    EXPECT_EQ(verify(file), expected);

    // Stopping after the first entry visits no other.
    int visited = 0;
    // Returning false from the first callback must end the walk.
    file.verifyEntries([&](const xFileIndex&, xInPack::EntryCheck, const String&) {
        ++visited;
        return false;
    });
    EXPECT_EQ(visited, 1);
}
