/*
 * Tests for pack writers. Records are added to packs on disk or in a memory stream, and the tests
 * check where each record lands, how the header and directory look after close, which inputs are
 * refused, and that compaction and failed writes leave a pack that still opens and passes the full
 * check. Placement is compared against literalAllocate, a plain best-fit over the entries sorted
 * by offset. writeThreeRecords builds a fixed layout with two holes by adding filler entries and
 * removing them. FailingFiles makes write, flush or move calls on a named file fail, which drives
 * the disk-full and I/O-error paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "FailingFiles.h"
#include "PackTestSupport.h"
#include "pack/NameHash.h"
#include "pack/PackCompaction.h"
#include "pack/PackFormat.h"
#include "pack/xRepairOutPack.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

using namespace pack;

namespace {

// An entry named name whose record is exactly size bytes.
PackRecord recordOfSize(const String& name, uint32_t size) {
    std::string ansi = name.toAnsi();
    // The content is sized so that sub-head, ANSI name and content total exactly size. Callers
    // must pass at least kSubHeadSize plus the name's length, or the unsigned subtraction wraps.
    return makeRecord({name, std::string(size - kSubHeadSize - ansi.size(), 'r')});
}

uint32_t offsetOf(const xPack& pack, const String& name) {
    const xFileIndex* fi = pack.findIndex(nameHash(name.view()));
    // 0xFFFFFFFF marks a missing entry. Offsets count from the start of the data area, not from
    // the start of the file.
    return fi ? fi->offset : 0xFFFFFFFF;
}

// Entries at 0 (100 bytes), 300 (50) and 1000 (10): holes of 200 at 100 and 650 at 350.
void writeThreeRecords(const String& path) {
    // No holes exist while the pack is filled, so each record is appended right after the previous
    // one, giving the 1010-byte layout described above.
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(path));
    for (auto [name, size] :
         {std::pair{u"A", 100}, {u"gap1", 200}, {u"B", 50}, {u"gap2", 650}, {u"C", 10}})
        ASSERT_TRUE(addRecord(pack, recordOfSize(name, size)).ok());
    pack.remove(nameHash(u"gap1"));
    pack.remove(nameHash(u"gap2"));
    // Closing writes the directory without the two fillers, so their space remains only as holes.
    pack.close();
}

// The placement rule exactly as the format describes it: sort every entry by offset and take
// the gap in front of an entry that wastes least, if it wastes less than the used length.
uint64_t literalAllocate(const xOutPack& pack, uint32_t hash, uint32_t newSize) {
    const xFileIndex* old = pack.findIndex(hash);
    // A replacement no larger than the old record reuses its space, even if that leaves bytes
    // unused.
    if (old && newSize <= old->size)
        return old->offset;
    // appendOffset is the length of the data area. It is also the starting waste limit, so a gap
    // is chosen only if it wastes less than that.
    const uint64_t appendOffset = pack.getHead().end - kDataStart;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    pack.forEachIndex([&](const xFileIndex& fi) {
        // The entry being replaced is left out, so its own space counts as free.
        if (fi.hash != hash)
            pairs.emplace_back(fi.offset, fi.size);
    });
    std::sort(pairs.begin(), pairs.end());
    // Take writeThreeRecords' layout with newSize 150. The gap at 100 (200 bytes) wastes 50 and
    // the gap at 350 (650 bytes) wastes 500, so best becomes 100. The strict < keeps the earlier
    // gap on ties. Space after the last entry is never a gap here; that is the append case.
    uint64_t best = appendOffset, bestWaste = appendOffset, cursor = 0;
    for (auto [offset, size] : pairs) {
        if (offset > cursor) {
            uint64_t gap = offset - cursor;
            if (gap >= newSize && gap - newSize < bestWaste) {
                best = cursor;
                bestWaste = gap - newSize;
            }
        }
        cursor = uint64_t{offset} + size;
    }
    return best;
}

}  // namespace

TEST(PackWriter, OpeningAMissingPathCreatesAnEmptyPack) {
    TempDir dir;
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("a/b/new.pak")));
    pack.close();
    // A new pack is exactly kDataStart bytes, so the data area begins there even when the pack is
    // empty.
    EXPECT_EQ(std::filesystem::file_size(dir.file("a/b/new.pak")), kDataStart);
}

TEST(PackWriter, ClosedPackReadsBackWithMatchingChecksum) {
    TempDir dir;
    const String path = dir.at("p.pak");
    {
        xWinOutPack pack;
        ASSERT_TRUE(pack.open(path));
        // Hashes added in no particular order.
        for (const char16_t* n : {u"zeta", u"alpha", u"中文\\名字.txt", u"mid"})
            ASSERT_TRUE(
                addRecord(pack, makeRecord({n, String(n).toUtf8() + " content", true})).ok());
        pack.close();
    }
    xWinInPack reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.indexCount(), 4u);
    // The header's xorCode must equal the value the reader recomputes.
    EXPECT_EQ(reader.getHead().xorCode, reader.calcXor());
    EXPECT_TRUE(reader.checkAll());
    auto s = reader.getStream(nameHash(u"中文\\名字.txt"));
    ASSERT_TRUE(s);
    EXPECT_EQ(readAll(*s), String(u"中文\\名字.txt").toUtf8() + " content");
    // Directory on disk in descending hash order.
    std::string bytes = readFile(dir.file("p.pak"));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + kHeadSize;
    // The first 4 bytes of each slot are its hash, and each must exceed the next.
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_GT(loadU32(p + i * kIndexEntrySize), loadU32(p + (i + 1) * kIndexEntrySize));
}

// a takes 0..100 and b takes 100..200. Same size and 60 bytes both stay at 0. At 101 bytes the
// record no longer fits, so it is appended at 200 and its old space becomes a hole. Replacements
// never add an entry, so the count stays 2.
TEST(PackWriter, ReplacementThatFitsStaysInPlace) {
    TempDir dir;
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"a", 100)).ok());
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"b", 100)).ok());
    const uint32_t at = offsetOf(pack, u"a");
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"a", 100)).ok());
    EXPECT_EQ(offsetOf(pack, u"a"), at);
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"a", 60)).ok());
    EXPECT_EQ(offsetOf(pack, u"a"), at);
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"a", 101)).ok());
    EXPECT_EQ(offsetOf(pack, u"a"), 200u);  // grown: appended after b
    EXPECT_EQ(pack.indexCount(), 2u);
}

TEST(PackWriter, BestFitTakesTheLeastWastefulHole) {
    TempDir dir;
    const String path = dir.at("p.pak");
    writeThreeRecords(path);
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(path));
    // The data area ends at 1010, the end of C.
    EXPECT_EQ(pack.getHead().end, kDataStart + 1010);
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"new", 150)).ok());
    EXPECT_EQ(offsetOf(pack, u"new"), 100u);  // gap 200 wastes 50; gap 650 would waste 500
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"new2", 600)).ok());
    // With new now at 100..250, the leftover gap of 50 is too small for 600, so the hole at 350 is
    // used, wasting 50.
    EXPECT_EQ(offsetOf(pack, u"new2"), 350u);
    pack.close();
}

TEST(PackWriter, RepairWriterAlwaysAppends) {
    TempDir dir;
    const String path = dir.at("p.pak");
    writeThreeRecords(path);
    xRepairOutPack pack;
    ASSERT_TRUE(pack.open(path));
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"new", 150)).ok());
    // The repair writer ignores the 200-byte hole that would fit and appends at the end of the
    // data area, 1010.
    EXPECT_EQ(offsetOf(pack, u"new"), 1010u);
}

// The writer keeps its free space in an ordered structure; it must place every record
// exactly where the plain rule would, through any mix of adds, replacements and removals.
TEST(PackWriter, PlacementEqualsTheLiteralRuleOnRandomSequences) {
    const unsigned seed = std::random_device()();
    // The seed is printed so a failing run can be replayed.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    MemoryBlocksStream memory;
    xPackStreamReadWriter carrier(memory);
    xOutPack pack(&carrier);
    ASSERT_TRUE(pack.open(u"memory"));
    for (int op = 0; op < 4000; ++op) {
        // Only 300 names are used, so most adds replace an entry that already exists.
        const String name = String::format(u"e%d", static_cast<int>(rng() % 300));
        const uint32_t hash = nameHash(name.view());
        // One operation in four is a removal, often of a name that is not present.
        if (rng() % 4 == 0) {
            pack.remove(hash);
            continue;
        }
        // Sizes run from 20 to 419, and to 5019 one time in eight, so some records fit no hole.
        // The minimum of 20 keeps recordOfSize above sub-head plus the name of up to 4 characters.
        const uint32_t size = 20 + rng() % (rng() % 8 == 0 ? 5000 : 400);
        // The expected offset is computed before the add, since the add changes the directory that
        // literalAllocate reads.
        const uint64_t expected = literalAllocate(pack, hash, size);
        ASSERT_TRUE(addRecord(pack, recordOfSize(name, size)).ok());
        ASSERT_EQ(offsetOf(pack, name), expected) << "operation " << op;
    }
}

TEST(PackWriter, RefusesTheEntryThatWouldFillTheLastSlot) {
    MemoryBlocksStream memory;
    xPackStreamReadWriter carrier(memory);
    xOutPack pack(&carrier);
    ASSERT_TRUE(pack.open(u"memory"));
    for (uint32_t i = 0; i < kMaxIndexCount - 1; ++i)
        ASSERT_TRUE(addRecord(pack, makeRecord({String::format(u"%d", i), ""})).ok());
    // Adding one entry beyond kMaxIndexCount - 1 is refused as TooLarge, and the count is
    // unchanged.
    EXPECT_EQ(addRecord(pack, makeRecord({u"one more", ""})).kind(), Status::Kind::TooLarge);
    EXPECT_EQ(pack.indexCount(), kMaxIndexCount - 1);
    // Replacing an entry does not take a slot.
    EXPECT_TRUE(addRecord(pack, makeRecord({u"7", "new"})).ok());
    pack.close();
    // The pack is copied out of the memory stream and reopened, so the full directory must survive
    // close and open.
    memory.seek(0);
    std::string bytes(memory.size(), '\0');
    memory.read(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    MemoryPack reader(bytes);
    ASSERT_TRUE(reader.opened());
    EXPECT_EQ(reader->indexCount(), kMaxIndexCount - 1);
}

TEST(PackWriter, RefusesARecordEndingBeyondFourGiB) {
    TempDir dir;
    std::string bytes = buildPack({});
    // The end field at byte 14 is set 4096 bytes below 2^32. An 8192-byte record appended there
    // would end past 2^32.
    storeU32(reinterpret_cast<uint8_t*>(bytes.data()) + 14, 0xFFFFF000);  // end near 4 GiB
    writeFile(dir.file("p.pak"), bytes);
    LogCapture log;
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    EXPECT_EQ(addRecord(pack, recordOfSize(u"big", 8192)).kind(), Status::Kind::TooLarge);
    EXPECT_EQ(pack.indexCount(), 0u);
    // The refusal writes nothing, so the file holds only the header area.
    EXPECT_EQ(pack.getSize(), kDataStart);
    EXPECT_NE(log.lines.back().find("beyond 4GiB"), std::string::npos) << log.lines.back();
}

TEST(PackWriter, RemovingAMissingHashStillMarksTheDirectoryChanged) {
    TempDir dir;
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    ASSERT_TRUE(addRecord(pack, recordOfSize(u"a", 50)).ok());
    pack.close();
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    LogCapture log;
    // Removing a hash that is not present still returns true, marks the pack dirty and logs one
    // line with the hash in hex and the counts.
    EXPECT_TRUE(pack.remove(0x12345678));
    EXPECT_TRUE(pack.isDirty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "pack:" + dir.file("p.pak") + " count:1 remove:12345678 lastCount:1");
}

TEST(PackWriter, CopiesRecordsButNeverRemoveList) {
    TempDir dir;
    std::string source = buildPack({{u"a", "alpha", true}, {u"remove.list", "x"}});
    MemoryPack from(source);
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    // remove.list is refused as InvalidArgument before anything changes, so the pack is not even
    // marked dirty.
    EXPECT_EQ(pack.copySubFile(*from->findIndex(kRemoveListHash), *from).kind(),
              Status::Kind::InvalidArgument);
    EXPECT_EQ(pack.indexCount(), 0u);
    EXPECT_FALSE(pack.isDirty());
    ASSERT_TRUE(pack.copySubFile(*from->findIndex(nameHash(u"a")), *from).ok());
    pack.close();
    xWinInPack reader;
    ASSERT_TRUE(reader.open(dir.at("p.pak")));
    auto s = reader.getStream(nameHash(u"a"));
    ASSERT_TRUE(s);
    EXPECT_EQ(readAll(*s), "alpha");
    EXPECT_TRUE(reader.checkAll());
}

TEST(PackWriter, RecordThatDisagreesWithItsEntryIsNotStored) {
    TempDir dir;
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    PackRecord r = makeRecord({u"a", "content"});
    // The directory size is one more than the record's bytes, so the writer must refuse the record
    // as Corrupt.
    r.index.size += 1;
    EXPECT_EQ(addRecord(pack, r).kind(), Status::Kind::Corrupt);
    r = makeRecord({u"a", "content"});
    // The record's bytes now end one short of the size the index gives, so the writer must refuse
    // it as Corrupt.
    r.bytes.pop_back();  // the stream ends before the record does
    EXPECT_EQ(addRecord(pack, r).kind(), Status::Kind::Corrupt);
    EXPECT_EQ(pack.findIndex(nameHash(u"a")), nullptr);
}

TEST(PackWriter, FileThatIsNotAPackIsStartedAfresh) {
    TempDir dir;
    writeFile(dir.file("junk.pak"), std::string(300000, 'j'));
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("junk.pak")));
    pack.close();
    std::string bytes = readFile(dir.file("junk.pak"));
    // The writer puts a new header over the start of a file it cannot read as a pack and leaves
    // the rest in place.
    EXPECT_EQ(bytes.size(), 300000u);  // what lies beyond stays, unreachable
    // These are the first bytes of the header the writer just wrote.
    EXPECT_EQ(bytes.substr(0, 4), "kcap");
    EXPECT_EQ(bytes.substr(kDataStart), std::string(300000 - kDataStart, 'j'));
    xWinInPack reader;
    // The junk past kDataStart is never reached, because the new directory is empty.
    EXPECT_TRUE(reader.open(dir.at("junk.pak")));
}

TEST(PackWriter, RemoveDuplicatesDropsEveryCopyOfAHash) {
    std::string bytes = buildPack({{u"a", "1"}, {u"b", "2"}, {u"c", "3"}});
    // Give b's slot the hash of a.
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    for (uint32_t i = 0; i < 3; ++i)
        if (loadU32(p + kHeadSize + i * kIndexEntrySize) == nameHash(u"b"))
            storeU32(p + kHeadSize + i * kIndexEntrySize, nameHash(u"a"));
    TempDir dir;
    writeFile(dir.file("p.pak"), bytes);
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    EXPECT_EQ(pack.indexCount(), 3u);
    pack.removeDuplicates();
    // removeDuplicates drops both slots that share a hash, not just one of them, leaving only c.
    EXPECT_EQ(pack.indexCount(), 1u);
    EXPECT_NE(pack.findIndex(nameHash(u"c")), nullptr);
}

TEST(PackCompaction, RewritesWithoutHolesAndReplacesInOneStep) {
    TempDir dir;
    const String path = dir.at("data/p.pak");
    writeThreeRecords(path);
    // The temporary pack sits next to the pack, with the same base name and the extension
    // .temppack.
    EXPECT_EQ(tempPackPath(path), dir.at("data/p.temppack"));
    ASSERT_TRUE(compactPack(path).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/p.temppack")));
    xWinInPack reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.indexCount(), 3u);
    // The data is the 100 + 50 + 10 bytes of A, B and C, packed without gaps.
    EXPECT_EQ(reader.getSize(), kDataStart + 160);
    EXPECT_EQ(reader.getHoleSize(), 0u);
    EXPECT_TRUE(reader.checkAll());
}

TEST(PackCompaction, AbandonedOrFailedCompactionLeavesThePack) {
    TempDir dir;
    const String path = dir.at("p.pak");
    writeThreeRecords(path);
    const std::string before = readFile(dir.file("p.pak"));
    // A callback that returns false for every entry aborts the compaction. The pack stays
    // byte-identical and the temporary file is removed.
    EXPECT_EQ(compactPack(path, [](const xFileIndex&) { return false; }).kind(),
              Status::Kind::Aborted);
    EXPECT_EQ(readFile(dir.file("p.pak")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.temppack")));

    // A record that cannot be copied: the pack stays as it was.
    std::string damaged = before;
    // Cutting the last byte breaks the final record, so copying it fails.
    damaged.resize(damaged.size() - 1);
    writeFile(dir.file("p.pak"), damaged);
    EXPECT_EQ(compactPack(path).kind(), Status::Kind::Corrupt);
    EXPECT_EQ(readFile(dir.file("p.pak")), damaged);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.temppack")));
}

TEST(PackWriter, DiskFullWhileAddingKeepsThePackAndSaysSo) {
    TempDir dir;
    const String path = dir.at("p.pak");
    writeThreeRecords(path);
    const std::string before = readFile(dir.file("p.pak"));
    {
        FailingFiles full(FailingFiles::Call::Write, "p.pak");
        xWinOutPack pack;
        ASSERT_TRUE(pack.open(path));
        // A 5000-byte record fits no hole, so it is appended, and that write is the one that
        // fails.
        Status added = addRecord(pack, recordOfSize(u"new", 5000));
        EXPECT_EQ(added.kind(), Status::Kind::DiskFull) << added.toString().toUtf8();
        // The message must contain the platform's own description of a disk-full error.
        EXPECT_TRUE(added.message().contains(
            String::fromUtf8(platform::describe(systemError(systemcodes::kDiskFull)))))
            << added.toString().toUtf8();
        pack.close();
        EXPECT_EQ(full.failures(), 1);
    }
    // Half a record may lie beyond the end, but header and directory are the old ones.
    xWinInPack reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.indexCount(), 3u);
    EXPECT_EQ(reader.findIndex(nameHash(u"new")), nullptr);
    EXPECT_TRUE(reader.checkAll());
    // The file may have grown, but every byte it held before is unchanged.
    EXPECT_EQ(readFile(dir.file("p.pak")).substr(0, before.size()), before);
}

TEST(PackCompaction, FailedWriteOrRenameLeavesThePackAndNamesTheCause) {
    struct Case {
        FailingFiles::Call call;
        int code;
        Status::Kind kind;
    } cases[] = {
        {FailingFiles::Call::Write, systemcodes::kDiskFull, Status::Kind::DiskFull},
        {FailingFiles::Call::Flush, systemcodes::kIoError, Status::Kind::IOError},
        {FailingFiles::Call::MoveReplace, systemcodes::kAccessDenied, Status::Kind::IOError},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const String path = dir.at("p.pak");
        writeThreeRecords(path);
        const std::string before = readFile(dir.file("p.pak"));
        // The temporary pack's header goes out at open; the failure comes with the records.
        FailingFiles failing(c.call, "p.temppack", c.code,
                             c.call == FailingFiles::Call::Write ? 1 : 0);
        Status compacted = compactPack(path);
        EXPECT_EQ(compacted.kind(), c.kind) << compacted.toString().toUtf8();
        EXPECT_EQ(failing.failures(), 1);
        EXPECT_EQ(readFile(dir.file("p.pak")), before);
        EXPECT_FALSE(std::filesystem::exists(dir.file("p.temppack")));
    }
}
