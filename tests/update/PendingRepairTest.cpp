/*
 * Checks that PendingRepair writes a DamagedPackSet to repair.pending under a directory prefix,
 * and that Load brings it back once and then deletes the file. Malformed files add nothing and are
 * deleted as well. Discard removes the file and does nothing when none is there.
 */
#include "launcher/update/PendingRepair.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/TempDir.h"
#include "launcher/update/DamagedPackSet.h"

namespace {

bool exists(const TempDir& dir) {
    return std::filesystem::exists(dir.path() + "/repair.pending");
}

}  // namespace

TEST(PendingRepair, EntriesSurviveTheRestartOnceAndTheFileGoes) {
    TempDir dir;
    DamagedPackSet damaged;
    // Names differing only in case, and index values at zero and all-ones, must come back exactly
    // as stored.
    damaged.Add(u"data\\A.pak", IndexTriple{0x1, 0xffffffff, 17});
    damaged.Add(u"data\\a.pak", IndexTriple{0xdeadbeef, 0, 0x7fffffff});
    damaged.Add(u"data\\sub\\b.pak", IndexTriple{0x42, 0x43, 0x44});
    ASSERT_TRUE(PendingRepair::Store(dir.prefix(), damaged).ok());

    DamagedPackSet loaded;
    PendingRepair::Load(dir.prefix(), loaded);
    EXPECT_EQ(loaded.Packs(), damaged.Packs());
    for (const String& pack : damaged.Packs())
        EXPECT_EQ(loaded.Entries(pack), damaged.Entries(pack)) << pack.toUtf8();
    EXPECT_FALSE(exists(dir));

    // The first Load deleted the file, so a second Load adds nothing: the entries survive one
    // restart only.
    DamagedPackSet again;
    PendingRepair::Load(dir.prefix(), again);
    EXPECT_EQ(again.PackCount(), 0u);
}

// A file not as this program writes it (hand-edited, planted, torn) adds nothing at all, and
// is deleted so that it cannot come back at the next restart.
TEST(PendingRepair, MalformedFileIsIgnoredAndDeleted) {
    const char* cases[] = {
        "a.pak\t1\t2\n",
        "a.pak\t1\t2\t3\t4\n",
        "a.pak\t1\tzz\t3\n",
        "a.pak\t1\t2\t123456789\n",
        "a.pak\t-1\t2\t3\n",
        "a.pak\t 1\t2\t3\n",
        "..\\x.pak\t1\t2\t3\n",
        "/etc/x.pak\t1\t2\t3\n",
        "data\\a.pak\t1\t2\t3\n",
        "A.pak\t1\t2\t3\n",
        "\t1\t2\t3\n",
        "a.pak\t1\t2\t3\nb.pak\t1\t2\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Each text gets its own fresh directory, so one case's file cannot affect another.
        TempDir dir;
        dir.write("repair.pending", text);
        DamagedPackSet damaged;
        PendingRepair::Load(dir.prefix(), damaged);
        EXPECT_EQ(damaged.PackCount(), 0u);
        EXPECT_FALSE(exists(dir));
    }
}

TEST(PendingRepair, DiscardRemovesALeftover) {
    TempDir dir;
    dir.write("repair.pending", "a.pak\t1\t2\t3\n");
    PendingRepair::Discard(dir.prefix());
    EXPECT_FALSE(exists(dir));
    PendingRepair::Discard(dir.prefix());  // none there: nothing to do
}
