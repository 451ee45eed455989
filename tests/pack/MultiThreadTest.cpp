/*
 * Tests xMultiThreadInPak, which serves reads of one pack file to several threads, and
 * PackDirectory, which opens the packs found below a folder. Packs are written to a temporary
 * folder with xWinOutPack, and each entry holds content that contentOf can rebuild, so any read
 * can be compared byte for byte. The tests cover concurrent reads racing a thread that keeps
 * calling close, and a per-thread open that fails once the file is gone. They also cover idle
 * closing driven by a timer the test controls, and a folder scan that meets files which are not
 * packs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "PackTestSupport.h"
#include "pack/NameHash.h"
#include "pack/PackDirectory.h"
#include "pack/xMultiThreadInPak.h"
#include "pack/xWinOutPack.h"

using namespace pack;

namespace {

// Entry i holds 2000 + 37*i letters, so every entry differs in length and bytes; entry 1, for
// example, is 2037 bytes long and starts with 'b' because (0*7 + 1) % 26 is 1.
std::string contentOf(int i) {
    std::string s;
    for (int k = 0; k < 2000 + i * 37; ++k) s += static_cast<char>('a' + (k * 7 + i) % 26);
    return s;
}

String entryName(int i) {
    return String::format(u"dir\\entry%d.bin", i);
}

// Even-numbered entries are compressed and odd ones are not, so the readers exercise both kinds of
// record.
void writePack(const String& path, int entries) {
    xWinOutPack pack;
    ASSERT_TRUE(pack.open(path));
    for (int i = 0; i < entries; ++i)
        ASSERT_TRUE(addRecord(pack, makeRecord({entryName(i), contentOf(i), i % 2 == 0})).ok());
    pack.close();
}

// A pack whose timer the test sets.
class ClockedPak : public xMultiThreadInPak {
public:
    // The millisecond value timerMs reports; the tests move it forward by hand.
    uint32_t now = 1000;

protected:
    // Overriding the timer lets the idle rules be checked without any real waiting.
    uint32_t timerMs() override { return now; }
};

}  // namespace

TEST(MultiThreadPack, ThreadsReadTheirOwnPositionsWhileHandlesAreClosed) {
    TempDir dir;
    const int kEntries = 16;
    writePack(dir.at("p.pak"), kEntries);
    xMultiThreadInPak pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));

    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // round*5 + t, taken modulo 16, sends the four threads to different entries in
                // each round; thread 2 in round 3, for example, reads entry 17 % 16 = 1.
                int i = (round * 5 + t) % kEntries;
                auto s = pack.getStream(nameHash(entryName(i).view()));
                if (!s || readAll(*s) != contentOf(i))
                    ++failures;
            }
        });
    }
    // Closing releases every handle, but never one that a read is using.
    std::thread closer([&] {
        while (!done) pack.close();
    });
    // The readers are joined before done is set, so close keeps racing every read until the last
    // one has finished.
    for (auto& r : readers) r.join();
    done = true;
    closer.join();
    EXPECT_EQ(failures, 0);
}

TEST(MultiThreadPack, PerThreadHandleThatCannotOpenFailsTheRead) {
    TempDir dir;
    writePack(dir.at("p.pak"), 2);
    xMultiThreadInPak pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));
    std::error_code inUse;
    // On systems that allow removing an open file the path is gone while the owner's handle stays
    // usable; where removal fails, the test is skipped.
    std::filesystem::remove(dir.file("p.pak"), inUse);
    if (inUse)
        GTEST_SKIP() << "this system does not remove a file that is open, so a per-thread "
                        "open cannot fail this way";
    EXPECT_TRUE(pack.getStream(nameHash(entryName(1).view())));  // the owner's handle is open
    bool gotStream = true;
    // A new thread has no handle of its own, so its getStream must open the path again, which
    // fails now that the file is removed, and must yield an empty stream.
    std::thread other([&] { gotStream = bool(pack.getStream(nameHash(entryName(1).view()))); });
    other.join();
    EXPECT_FALSE(gotStream);
}

TEST(MultiThreadPack, IdlePackIsClosedAndReopenedOnDemand) {
    TempDir dir;
    writePack(dir.at("p.pak"), 2);
    ClockedPak pack;
    ASSERT_TRUE(pack.open(dir.at("p.pak")));  // touches at 1000

    // At the opening time neither call closes the pack. The lines below show that cleanCache(true)
    // closes once any time has passed since the last touch, while cleanCache(false) waits until
    // more than kIdleMs has passed.
    pack.cleanCache(false);
    pack.cleanCache(true);
    EXPECT_TRUE(pack.isValid());  // no time has passed
    pack.now = 1001;
    pack.cleanCache(false);
    EXPECT_TRUE(pack.isValid());
    pack.cleanCache(true);
    EXPECT_FALSE(pack.isValid());

    // The closed pack is reopened on demand by getStream.
    auto s = pack.getStream(nameHash(entryName(0).view()));
    ASSERT_TRUE(s);
    EXPECT_EQ(readAll(*s), contentOf(0));
    EXPECT_TRUE(pack.isValid());
    // A stream handed out marks the pack busy until it is touched again.
    pack.now += 500000;
    pack.cleanCache(true);
    EXPECT_TRUE(pack.isValid());

    // touch clears the busy mark and restarts the idle clock.
    pack.touch();
    // Exactly kIdleMs of idle time does not close the pack; one more millisecond does.
    pack.now += xMultiThreadInPak::kIdleMs;
    pack.cleanCache(false);
    EXPECT_TRUE(pack.isValid());
    pack.now += 1;
    pack.cleanCache(false);
    EXPECT_FALSE(pack.isValid());
}

TEST(PackDirectory, OpensEveryPackBelowTheFolder) {
    TempDir dir;
    writePack(dir.at("data/a.pak"), 1);
    writePack(dir.at("data/Sub/B.pak"), 3);
    writeFile(dir.file("data/readme.txt"), "not a pack");
    writeFile(dir.file("data/broken.pak"), "not a pack either");
    PackDirectory packs;
    // The scan reaches the subfolder and skips readme.txt and broken.pak, leaving two packs with 1
    // and 3 entries.
    packs.scan(dir.at("data/"));
    std::vector<uint32_t> counts;
    packs.forEachPack([&](xInPack* p) { counts.push_back(p->indexCount()); });
    // Sorted so the check does not depend on the order in which forEachPack visits the packs.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 3}));
    // After clear no pack is left to visit.
    packs.clear();
    counts.clear();
    packs.forEachPack([&](xInPack* p) { counts.push_back(p->indexCount()); });
    EXPECT_TRUE(counts.empty());
}
