#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "pack/HoleMap.h"
#include "pack/PackJournal.h"
#include "pack/xPack.h"

// Changes a pack in place: adds records (placing them in holes by best fit), copies records
// from another pack, removes entries. Records reach the data area at once; the header and
// the directory on close() (or flush()). One thread at a time; every operation other than
// open() needs a successfully opened pack. Each operation writes one log line.
//
// Bytes that the directory on disk (or the last checkpoint) references are never written
// over: the space of a removed or replaced entry becomes free only once a directory that no
// longer names it is committed, and a record is rewritten in place only when no committed
// directory names it.
//
// With a journal (setJournal), checkpoint() makes the progress durable while the pack's own
// header and directory stay as they were on disk, and close() folds the journal in. The
// order of writes, and why it holds across a power loss, not only a killed process:
//  1. checkpoint: the pack is synced first, so every record that the journal's next record
//     names is on the disk before it is named;
//  2. the journal record is appended and the journal synced (its first checkpoint writes the
//     base directory first, and syncs the folder so that the journal's name survives too);
//     until that sync ends the record may be torn: the next open ignores a record that is
//     short or fails its checksum, and what it would have named lies in space that nothing
//     committed references, so nothing committed was harmed;
//  3. only after the sync is the space of removed entries released for reuse;
//  4. close: a last checkpoint, then the header and directory are written and the pack is
//     synced, and only then the journal is removed and the folder synced. A directory torn
//     by a power loss is repaired from the journal, which is still complete; a journal whose
//     removal did not survive equals the directory it was folded into.
// open() folds a journal left behind: every entry it names that the pack's own directory
// does not hold as is must pass its record's checksum, or it is dropped (and fetched again
// by the next update).
class xOutPack : public xPack {
public:
    explicit xOutPack(xPackReadWriter* readWriter) : xPack(readWriter) {}
    ~xOutPack() override = default;

    // Opens path for reading and writing, creating it and its folders when missing. A file
    // that is not a valid pack gets a fresh empty header and directory.
    bool open(const String& path) override;
    // Writes the header and the directory when they changed, then closes the read-writer.
    // With a journal: a last checkpoint, then the journal is folded into the pack; after a
    // failed checkpoint the directory on disk is left as it was.
    void close() override;
    // Keeps progress in a journal beside the pack (PackJournal), whose bytes go through
    // journal (not owned; it must outlive the pack). Set before open().
    void setJournal(xPackReadWriter* journal) { m_journal = journal; }
    // Makes every change since the last checkpoint durable (see above). OK when it did or
    // nothing was pending. After a failed write or sync, checkpoints stop (each returns that
    // failure) and close() leaves the pack as its last good checkpoint has it.
    Status checkpoint();
    // Record bytes stored since the last checkpoint.
    uint64_t uncommittedBytes() const { return m_uncommittedBytes; }
    // The failure that stopped checkpoints (or the fold at close); OK while there was none.
    const Status& checkpointFailure() const { return m_checkpointFailure; }
    // Whether fi's record lies inside the pack with a sub-head that matches fi and a payload
    // that passes fi's checksum. Reads the whole record.
    bool recordIntact(const xFileIndex& fi);
    // Whether a grown or new record may go into a hole; otherwise it is appended.
    virtual bool reuseHoles() const { return true; }

    // Stores one entry whose complete record (fi.size bytes) is readable from src at
    // position 0. fi gives hash, crc, size and type. An entry with the same hash is replaced
    // (and stays removed when the add fails). Fails, changing nothing else, with TooLarge when
    // the pack is full (16381 entries) or the record would end beyond 4 GiB - 1, Corrupt when
    // src does not hold such a record, and the write's own cause (disk full ...) otherwise.
    Status addFileData(const xFileIndex& fi, Stream& src);
    // Copies the entry fi of from (its offset included) into this pack. remove.list is never
    // copied (InvalidArgument).
    Status copySubFile(const xFileIndex& fi, xPack& from);
    // Removes every entry with the hash; its record becomes a hole. Always true.
    bool remove(uint32_t hash);
    // Removes every hash that occurs more than once.
    void removeDuplicates();
    // Writes the header at 0 followed by the directory: all 16382 slots when wholeIndex,
    // else the entries in use. The checksum is recomputed first.
    bool writeHead(bool wholeIndex);
    // Writes the header when it changed and forces the pack to lasting storage.
    bool flush();
    // Why the last read or write of the pack failed; OK when its carrier cannot tell.
    Status status() const { return m_readWriter->status(); }
    // Asks close() to rewrite the header with a fresh checksum.
    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }

    // Where a record of newSize bytes goes (relative to the data start): in place when it
    // fits the old record, else the best-fitting hole when reuse is allowed, else the end.
    uint64_t allocate(uint32_t newSize, uint32_t end, uint32_t oldSize, uint32_t oldOffset,
                      bool reuse) const;

    const xFileIndex* findIndex(uint32_t hash) const override;
    void forEachIndex(const std::function<void(const xFileIndex&)>& fn) const override;
    uint32_t indexCount() const override { return static_cast<uint32_t>(m_dir.size()); }

protected:
    void setDirectory(std::vector<xFileIndex> entries) override;

private:
    using Directory = std::multimap<uint32_t, xFileIndex, std::greater<uint32_t>>;

    bool writeHead(bool wholeIndex, String& line);
    // Folds a journal left behind by a writer that did not close. sound: whether the pack's
    // own header and directory checked. False when the result could not be written.
    bool recoverJournal(bool sound, const xPakHead& diskHead, String& line);
    bool startJournal();
    void foldJournal();
    // The directory in memory is now what the disk (or the journal) holds.
    void committed();
    // ... and it is the pack's own directory on disk.
    void onDisk();
    std::vector<xFileIndex> entries() const;
    // The placement of a new record for fi, or TooLarge (with the reason also in line) when
    // the pack has no slot left or the record would pass the 4 GiB limit. Removes an entry
    // with the same hash.
    Status place(const xFileIndex& fi, uint64_t& offset, String& line);
    // The cause of a failed read or write of the pack, or IOError(what) when the carrier
    // cannot tell.
    Status failure(const String& what) const;
    void insert(const xFileIndex& fi);
    // Records an entry whose record now lies at offset, and the pack's new end.
    void commit(const xFileIndex& fi, uint64_t offset);
    void updateCount();

    using Range = std::pair<uint32_t, uint32_t>;  // offset, size

    Directory m_dir;
    HoleMap m_holes;
    bool m_dirty = false;
    // Records the committed directory references, and those of them the directory in memory
    // no longer does: their space is released at the next commit.
    std::multiset<Range> m_committed;
    std::vector<Range> m_released;
    // The directory and header as they are on disk: the base of a new journal.
    std::vector<xFileIndex> m_diskEntries;
    xPakHead m_diskHead;
    xPackReadWriter* m_journal = nullptr;
    std::vector<PackJournal::Op> m_ops;  // changes since the last checkpoint
    uint64_t m_uncommittedBytes = 0;
    bool m_journalOpen = false;
    Status m_checkpointFailure;
};
