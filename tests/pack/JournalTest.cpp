#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "PackTestSupport.h"
#include "pack/NameHash.h"
#include "pack/PackCompaction.h"
#include "pack/PackFormat.h"
#include "pack/PackJournal.h"
#include "pack/xPackWinReadWriter.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

using namespace pack;

namespace {

using Contents = std::map<std::string, std::string>;  // name -> content

// Decides which write or sync (counted over every file that shares the plan) is the one the
// process does not finish; from then on nothing reaches the files.
struct FaultPlan {
    int stopAt = 0;  // 0: never
    int steps = 0;
    bool stopped = false;

    bool step() {
        if (stopped)
            return false;
        if (++steps == stopAt)
            stopped = true;
        return !stopped;
    }
};

// A real file whose writes and syncs follow a FaultPlan. The write that stops the process
// leaves its first half behind (a torn write). loseUnsynced() undoes every write since the
// last sync, as a power loss may.
class FaultyFile : public xPackReadWriter {
public:
    explicit FaultyFile(FaultPlan& plan) : m_plan(plan) {}

    bool open(const String& path, uint8_t mode) override {
        m_path = path.toUtf8();
        return m_file.open(path, mode);
    }
    void close() override { m_file.close(); }
    Stream* getStream() override { return m_file.getStream(); }

    bool write(const void* buf, uint32_t size) override {
        const uint64_t pos = m_file.tell(), before = m_file.size();
        std::string old(
            static_cast<size_t>(std::min<uint64_t>(size, before > pos ? before - pos : 0)), '\0');
        if (!old.empty() && (!m_file.seek(pos) || !m_file.read(old.data(), old.size(), nullptr) ||
                             !m_file.seek(pos)))
            return false;
        m_undo.push_back({pos, before, old});
        if (m_plan.step())
            return m_file.write(buf, size);
        m_file.write(buf, size / 2);
        return false;
    }
    bool sync() override {
        if (!m_plan.step())
            return false;
        m_undo.clear();
        return m_file.sync();
    }

    // After the file was closed.
    void loseUnsynced() {
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
            if (!std::filesystem::exists(m_path))
                break;
            std::string bytes = readFile(m_path);
            bytes.resize(std::max<size_t>(bytes.size(), it->pos + it->old.size()));
            bytes.replace(it->pos, it->old.size(), it->old);
            bytes.resize(it->sizeBefore);
            writeFile(m_path, bytes);
        }
        m_undo.clear();
    }

private:
    struct Undo {
        uint64_t pos;
        uint64_t sizeBefore;
        std::string old;
    };
    FaultPlan& m_plan;
    xPackWinReadWriter m_file;
    std::string m_path;
    std::vector<Undo> m_undo;
};

std::string contentOf(const std::string& name, size_t size) {
    std::string out;
    while (out.size() < size) out += name + ":" + std::to_string(out.size()) + ";";
    out.resize(size);
    return out;
}

bool put(xOutPack& pack, Contents& model, const std::string& name, size_t size) {
    model[name] = contentOf(name, size);
    return addRecord(pack, makeRecord({String::fromUtf8(name), model[name]})).ok();
}

void drop(xOutPack& pack, Contents& model, const std::string& name) {
    model.erase(name);
    pack.remove(nameHash(String::fromUtf8(name).view()));
}

// Every entry of the pack, read through a reader; every record must pass its checksum.
std::optional<Contents> readChecked(const String& path, const Contents& names) {
    xWinInPack reader;
    if (!reader.open(path) || !reader.checkAll())
        return std::nullopt;
    Contents out;
    bool sound = true;
    reader.forEachIndex([&](const xFileIndex& fi) {
        std::string name;
        for (const auto& [n, c] : names)
            if (nameHash(String::fromUtf8(n).view()) == fi.hash)
                name = n;
        auto s = reader.getStream(fi.hash);
        if (name.empty() || !s || !s->checkCrc(fi.crc, fi.size)) {
            sound = false;
            return;
        }
        s->seek(0);
        out[name] = readAll(*s);
    });
    if (!sound)
        return std::nullopt;
    return out;
}

// A pack of four entries, closed normally.
Contents writeBase(const String& path) {
    Contents model;
    xWinOutPack pack;
    EXPECT_TRUE(pack.open(path));
    for (auto [name, size] : {std::pair{"a", 300}, {"b", 200}, {"c", 500}, {"d", 100}})
        EXPECT_TRUE(put(pack, model, name, size));
    pack.close();
    return model;
}

// One writer session with a journal: replacements, removals, additions that reuse holes,
// three checkpoints, then close. The model after each checkpoint that completed is appended to
// states, with the step count at that moment.
void session(const String& path, FaultyFile& packFile, FaultyFile& journalFile,
             const FaultPlan& plan, Contents model, std::vector<Contents>& states,
             std::vector<int>& stepsAtCommit) {
    xOutPack pack(&packFile);
    pack.setJournal(&journalFile);
    if (!pack.open(path))
        return;
    auto commit = [&] {
        if (pack.checkpoint().ok()) {
            states.push_back(model);
            stepsAtCommit.push_back(plan.steps);
        }
    };
    put(pack, model, "b", 260);  // grown: b's old record stays until committed
    put(pack, model, "c", 120);  // smaller, but c's record is on disk: not in place
    drop(pack, model, "a");
    put(pack, model, "e", 280);  // fits a's space, which is still named on disk
    commit();
    put(pack, model, "f", 290);  // a's space is free now
    drop(pack, model, "d");
    put(pack, model, "g", 90);
    commit();
    put(pack, model, "h", 150);
    commit();
    pack.close();  // folds the journal into the pack
}

// A writer over a real file that keeps a journal.
struct JournaledPack {
    JournaledPack() { pack.setJournal(&journal); }
    xPackWinReadWriter file, journal;
    xOutPack pack{&file};
};

}  // namespace

TEST(PackJournal, ReplayStopsAtTheFirstTornOrDamagedRecord) {
    const xPakHead head = xPakHead::makeEmpty();
    xFileIndex x{7, 1, 20, 0, kTypeStored}, y{9, 2, 30, 20, kTypeStored};
    std::vector<uint8_t> bytes = PackJournal::encodeBase(head, {x});
    const size_t baseSize = bytes.size();
    for (const auto& change :
         {PackJournal::encodeChange(kDataStart + 50, {{PackJournal::kPut, y}}),
          PackJournal::encodeChange(kDataStart + 50, {{PackJournal::kRemove, {7}}})})
        bytes.insert(bytes.end(), change.begin(), change.end());

    PackJournal::Replay whole = PackJournal::replay(bytes.data(), bytes.size());
    EXPECT_TRUE(whole.hasBase);
    EXPECT_EQ(whole.records, 3u);
    EXPECT_FALSE(whole.torn);
    EXPECT_EQ(whole.entries, std::vector<xFileIndex>{y});
    EXPECT_EQ(whole.end, kDataStart + 50);

    // Cut anywhere inside the last record, or with any byte of it changed: the first two count.
    const size_t lastStart = bytes.size() - PackJournal::encodeChange(0, {{}}).size();
    for (size_t cut = lastStart; cut < bytes.size(); ++cut) {
        PackJournal::Replay r = PackJournal::replay(bytes.data(), cut);
        EXPECT_EQ(r.records, 2u) << cut;
        EXPECT_EQ(r.torn, cut > lastStart) << cut;
        EXPECT_EQ(r.entries.size(), 2u) << cut;
        std::vector<uint8_t> damaged = bytes;
        damaged[cut] ^= 0x40;
        EXPECT_EQ(PackJournal::replay(damaged.data(), damaged.size()).records, 2u) << cut;
    }
    // Without an intact base nothing is committed.
    EXPECT_FALSE(PackJournal::replay(bytes.data(), baseSize - 1).hasBase);
    EXPECT_FALSE(PackJournal::replay(bytes.data() + baseSize, bytes.size() - baseSize).hasBase);
}

TEST(PackJournal, JournalNameIsNeverMistakenForAPack) {
    EXPECT_EQ(journalPath(u"data\\a.pak"), u"data\\a.journal");
    EXPECT_EQ(journalPath(u"data\\A.PAK"), u"data\\A.journal");
    EXPECT_EQ(journalPath(u"data\\x.temppack"), u"data\\x.temppack.journal");
    EXPECT_EQ(journalPath(u"data\\a.pak").find(u".pak"), String::npos);
}

// The space of an entry the directory on disk still names is not written before a commit
// no longer names it; afterwards it is reused.
TEST(PackJournal, SpaceNamedOnDiskIsReusedOnlyAfterACommit) {
    TempDir dir;
    const String path = dir.at("p.pak");
    writeBase(path);
    JournaledPack writer;
    xOutPack& pack = writer.pack;
    ASSERT_TRUE(pack.open(path));
    const uint32_t aAt = pack.findIndex(nameHash(u"a"))->offset;
    const uint32_t cAt = pack.findIndex(nameHash(u"c"))->offset;
    Contents model;
    put(pack, model, "c", 120);
    EXPECT_NE(pack.findIndex(nameHash(u"c"))->offset, cAt);
    drop(pack, model, "a");
    put(pack, model, "e", 290);
    EXPECT_NE(pack.findIndex(nameHash(u"e"))->offset, aAt);
    ASSERT_TRUE(pack.checkpoint().ok());
    put(pack, model, "f", 290);
    EXPECT_EQ(pack.findIndex(nameHash(u"f"))->offset, aAt);
    pack.close();
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.journal")));
}

// A writer stopped at every write and sync of a session, with and without the loss of what
// was not synced: the next open leaves the pack at the last checkpoint that completed (or,
// when the process only stopped, possibly the one it was finishing), every entry checked.
TEST(PackJournal, StoppedAtAnyStepTheNextOpenLeavesACommittedState) {
    TempDir dir;
    const String path = dir.at("p.pak");
    Contents allNames;
    for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"}) allNames[n] = "";

    FaultPlan clean;
    std::vector<Contents> states;
    std::vector<int> stepsAtCommit;
    const Contents base = writeBase(path);
    {
        FaultyFile packFile(clean), journalFile(clean);
        session(path, packFile, journalFile, clean, base, states, stepsAtCommit);
    }
    ASSERT_EQ(states.size(), 3u);
    ASSERT_EQ(readChecked(path, allNames), states.back());
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.journal")));
    const int totalSteps = clean.steps;

    for (bool powerLoss : {false, true}) {
        for (int stopAt = 1; stopAt <= totalSteps; ++stopAt) {
            SCOPED_TRACE(testing::Message() << "stop at " << stopAt << " power loss " << powerLoss);
            std::filesystem::remove(dir.file("p.pak"));
            std::filesystem::remove(dir.file("p.journal"));
            writeBase(path);
            FaultPlan plan{stopAt};
            std::vector<Contents> reached;
            std::vector<int> unused;
            {
                FaultyFile packFile(plan), journalFile(plan);
                session(path, packFile, journalFile, plan, base, reached, unused);
                ASSERT_TRUE(plan.stopped);
                if (powerLoss) {
                    packFile.loseUnsynced();
                    journalFile.loseUnsynced();
                }
            }
            // The checkpoints that had finished before the stop.
            size_t done = 0;
            while (done < stepsAtCommit.size() && stepsAtCommit[done] < stopAt) ++done;
            {
                xWinOutPack reopened;
                ASSERT_TRUE(reopened.open(path));
                reopened.close();
            }
            EXPECT_FALSE(std::filesystem::exists(dir.file("p.journal")));
            std::optional<Contents> got = readChecked(path, allNames);
            ASSERT_TRUE(got);
            const Contents& before = done == 0 ? base : states[done - 1];
            const bool atBefore = *got == before;
            const bool atNext = !powerLoss && done < states.size() && *got == states[done];
            EXPECT_TRUE(atBefore || atNext) << got->size() << " entries, " << done << " done";
        }
    }
}

// After an unclean end no entry is trusted without its checksum: a committed record that did
// not reach the disk intact is dropped (to be fetched again), the others are kept.
TEST(PackJournal, CommittedRecordThatIsDamagedIsDroppedAtTheNextOpen) {
    TempDir dir;
    const String path = dir.at("p.pak");
    Contents model = writeBase(path);
    uint32_t damagedAt = 0;
    {
        JournaledPack writer;
        xOutPack& pack = writer.pack;
        ASSERT_TRUE(pack.open(path));
        put(pack, model, "b", 260);
        put(pack, model, "e", 280);
        ASSERT_TRUE(pack.checkpoint().ok());
        damagedAt = static_cast<uint32_t>(pack.findIndex(nameHash(u"e"))->recordPos());
        // The process ends here without closing.
    }
    std::string bytes = readFile(dir.file("p.pak"));
    bytes[damagedAt + 100] ^= 0x01;
    writeFile(dir.file("p.pak"), bytes);

    LogCapture log;
    xWinOutPack reopened;
    ASSERT_TRUE(reopened.open(path));
    reopened.close();
    model.erase("e");
    Contents names = model;
    names["e"] = "";
    EXPECT_EQ(readChecked(path, names), model);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.journal")));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().find("dropped=1"), std::string::npos) << log.lines.front();
}

// A journal left beside a pack that was since replaced says nothing about it.
TEST(PackJournal, JournalOfAnotherPackIsDiscarded) {
    TempDir dir;
    const String path = dir.at("p.pak");
    writeBase(path);
    {
        JournaledPack writer;
        xOutPack& pack = writer.pack;
        ASSERT_TRUE(pack.open(path));
        Contents ignored;
        put(pack, ignored, "e", 280);
        ASSERT_TRUE(pack.checkpoint().ok());
    }
    std::string journal = readFile(dir.file("p.journal"));
    std::filesystem::remove(dir.file("p.pak"));
    Contents other;
    {
        xWinOutPack pack;
        ASSERT_TRUE(pack.open(path));
        put(pack, other, "x", 400);
        pack.close();
    }
    writeFile(dir.file("p.journal"), journal);
    xWinOutPack reopened;
    ASSERT_TRUE(reopened.open(path));
    reopened.close();
    EXPECT_EQ(readChecked(path, {{"x", ""}}), other);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.journal")));
}

// Compaction works on what the pack holds, so a journal is folded in before it, not left to
// name offsets of the old file.
TEST(PackJournal, CompactionFoldsAJournalFirst) {
    TempDir dir;
    const String path = dir.at("p.pak");
    Contents model = writeBase(path);
    {
        JournaledPack writer;
        xOutPack& pack = writer.pack;
        ASSERT_TRUE(pack.open(path));
        drop(pack, model, "a");
        put(pack, model, "e", 280);
        ASSERT_TRUE(pack.checkpoint().ok());
    }
    ASSERT_TRUE(compactPack(path, nullptr).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.journal")));
    Contents names = model;
    names["a"] = "";
    EXPECT_EQ(readChecked(path, names), model);
}
