/*
 * Writes packs in place. place finds room for a record in a hole or at the end, the record is
 * copied in from a stream or another pack, and commit enters it in the hash-keyed m_dir, which may
 * hold several entries per hash. writeHead rewrites the header and the directory in one write.
 * With a journal, commits and removals collect in m_ops: checkpoint appends them after syncing the
 * pack, close folds the journal into the directory, and open replays a leftover journal, keeping
 * only entries whose records check. m_committed holds the ranges the committed directory names;
 * they are not rewritten in place and are freed only after the next commit.
 */
#include "pack/xOutPack.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "pack/Crc32.h"
#include "pack/NameHash.h"
#include "pack/xPackWinReadWriter.h"

using namespace pack;

namespace {

String ansiName(const std::string& raw) {
    // The view ends at the first zero byte, so a name padded with zeros logs without them.
    return String::fromAnsi(std::string_view(raw.c_str()));
}

}  // namespace

bool xOutPack::open(const String& path) {
    String line = u"open:" + path;
    if (!m_readWriter->open(path, xPackReadWriter::kReadWrite)) {
        LogPlainW(line + u" failured");
        return false;
    }
    m_path = path;
    // Every piece of per-file state is reset, so one object can open several packs in turn.
    m_head = xPakHead();
    m_dirty = false;
    m_ops.clear();
    m_uncommittedBytes = 0;
    m_journalOpen = false;
    m_checkpointFailure = Status::OK();
    setDirectory({});
    bool ok = true;
    const bool loaded = readDirectory();
    // The header as read is kept for recoverJournal before anything rewrites m_head.
    const xPakHead diskHead = m_head;
    // The directory counts as sound only when it was read and both its xor and its count match the
    // header.
    const bool sound = loaded && calcXor() == m_head.xorCode && indexCount() == m_head.count;
    if (loaded) {
        line +=
            String::format(u" count=%d xor=%x calc=%x", m_head.count, m_head.xorCode, calcXor());
        onDisk();
    } else {
        // A file without a readable directory becomes an empty pack. The whole index area is
        // written, zero-filled, over whatever was there.
        m_head = xPakHead::makeEmpty();
        setDirectory({});
        ok = writeHead(true, line);
    }
    if (ok && fileExists(pack::journalPath(path)))
        ok = recoverJournal(sound, diskHead, line);
    LogPlainW(line);
    return ok;
}

bool xOutPack::recoverJournal(bool sound, const xPakHead& diskHead, String& line) {
    const String journalFile = pack::journalPath(m_path);
    xPackWinReadWriter ownFile;
    // The journal is read through the pack's journal read-writer when one is set, and through a
    // local file-backed one otherwise.
    xPackReadWriter& file = m_journal ? *m_journal : ownFile;
    std::vector<uint8_t> bytes;
    if (file.open(journalFile, xPackReadWriter::kRead)) {
        const uint64_t size = file.size();
        // A journal over kMaxJournalSize, or one that fails to read, is replayed from no bytes.
        if (size <= pack::kMaxJournalSize) {
            bytes.resize(size);
            if (!readFrom(file, bytes.data(), 0, static_cast<uint32_t>(size)))
                bytes.clear();
        }
        file.close();
    }
    const PackJournal::Replay journal = PackJournal::replay(bytes.data(), bytes.size());
    line +=
        String::format(u" journal records=%u%s", journal.records, journal.torn ? u" torn" : u"");
    uint8_t seen[kHeadSize], base[kHeadSize];
    diskHead.encode(seen);
    journal.baseHead.encode(base);
    // The journal belongs to this pack when the pack's directory is still the one the journal
    // began on, is the one it was folded into, or was torn while being written.
    const bool ours = journal.hasBase && (!sound || std::memcmp(seen, base, kHeadSize) == 0 ||
                                          journal.entries == entries());
    if (ours) {
        std::vector<xFileIndex> kept;
        uint32_t dropped = 0;
        for (const xFileIndex& fi : journal.entries) {
            auto same = m_dir.equal_range(fi.hash);
            // An entry identical to one in a sound directory is kept without reading its record;
            // any other must pass recordIntact.
            bool onDisk = sound && std::any_of(same.first, same.second,
                                               [&](const auto& e) { return e.second == fi; });
            if (onDisk || recordIntact(fi)) {
                kept.push_back(fi);
            } else {
                ++dropped;
                line += String::format(u" dropped:%x", fi.hash);
            }
        }
        line += String::format(u" kept=%u dropped=%u", static_cast<uint32_t>(kept.size()), dropped);
        setDirectory(std::move(kept));
        // The end is set from the file's size, capped at 4 GiB, because replayed records may lie
        // beyond the header's old end.
        m_head.end = static_cast<uint32_t>(std::min<uint64_t>(getSize(), kMaxPackSize));
        if (!writeHead(false, line) || !m_readWriter->sync()) {
            // The journal stays: the next open tries again.
            line += u" fold failured";
            return false;
        }
    } else {
        line += u" not of this pack";
    }
    // The folder is synced so the deletion itself reaches the disk.
    deleteFile(journalFile);
    syncFolderOf(journalFile);
    return true;
}

bool xOutPack::recordIntact(const xFileIndex& fi) {
    uint8_t raw[kSubHeadSize];
    if (fi.recordPos() + fi.size > getSize() || !read(raw, fi.recordPos(), kSubHeadSize))
        return false;
    const SubHead head = SubHead::decode(raw);
    if (head.recordSize() != fi.size)
        return false;
    // An empty entry is judged by its sub-head alone; unlike verifyEntry, its crc is not looked
    // at.
    if (fi.type == kTypeEmpty)
        return head.zipSize == 0;
    if (fi.type != kTypeCompressed && fi.type != kTypeStored)
        return false;
    if (!m_readWriter->seek(fi.recordPos() + kSubHeadSize + head.nameLen))
        return false;
    // The crc covers the zipSize stored bytes that follow the name.
    return Crc32Stream(m_readWriter, head.zipSize, kCrcStart) == fi.crc;
}

void xOutPack::close() {
    // A journaled pack is folded only after a successful checkpoint. Otherwise the journal is left
    // for the next open to replay.
    if (m_journal && (m_journalOpen || !m_ops.empty())) {
        if (checkpoint().ok())
            foldJournal();
        if (m_journalOpen)
            m_journal->close();
        m_journalOpen = false;
    } else if (m_dirty && m_checkpointFailure.ok()) {
        writeHead(false);
    }
    m_dirty = false;
    m_readWriter->close();
}

Status xOutPack::checkpoint() {
    // Failure is sticky: once a checkpoint failed, every later one returns the same status and
    // close writes nothing.
    if (!m_checkpointFailure.ok())
        return m_checkpointFailure;
    if (!m_journal || m_ops.empty())
        return Status::OK();
    const String journalFile = pack::journalPath(m_path);
    auto cause = [](const xPackReadWriter& file, const String& what) {
        Status status = file.status();
        return status.ok() ? Status::IOError(what) : status;
    };
    Status failed;
    // The pack is synced before the journal record, so a journal record never names records the
    // disk may not yet hold.
    if (!m_readWriter->sync()) {
        failed = cause(*m_readWriter, u"cannot force " + m_path + u" to the disk");
    } else if (!m_journalOpen && !startJournal()) {
        failed = cause(*m_journal, u"cannot begin " + journalFile);
    } else {
        std::vector<uint8_t> record = PackJournal::encodeChange(m_head.end, m_ops);
        if (!m_journal->write(record.data(), static_cast<uint32_t>(record.size())) ||
            !m_journal->sync())
            failed = cause(*m_journal, u"cannot write " + journalFile);
    }
    if (!failed.ok()) {
        m_checkpointFailure = failed;
        LogPlainW(u"pack:" + m_path + u" checkpoint failured " + failed.toString());
        return failed;
    }
    m_ops.clear();
    m_uncommittedBytes = 0;
    // The journal now describes m_dir, so its ranges count as committed and ranges released by
    // removals become free.
    committed();
    return Status::OK();
}

bool xOutPack::startJournal() {
    const String journalFile = pack::journalPath(m_path);
    if (!m_journal->open(journalFile, xPackReadWriter::kReadWrite))
        return false;
    // A journal that could not be removed after it was folded is not written after.
    std::vector<uint8_t> base = PackJournal::encodeBase(m_diskHead, m_diskEntries);
    // The journal must be empty, so a leftover journal that could not be deleted is never appended
    // to. The folder sync makes the new file itself durable.
    bool ok = m_journal->size() == 0 && m_journal->seek(0) &&
              m_journal->write(base.data(), static_cast<uint32_t>(base.size())) &&
              m_journal->sync() && syncFolderOf(journalFile);
    if (!ok) {
        m_journal->close();
        return false;
    }
    m_journalOpen = true;
    return true;
}

void xOutPack::foldJournal() {
    const String journalFile = pack::journalPath(m_path);
    // The directory reaches the disk before the journal goes; on failure the failure is made
    // sticky, so nothing later writes over this state.
    if (!writeHead(false) || !m_readWriter->sync()) {
        // The journal stays complete, so the next open repairs the directory from it.
        LogPlainW(u"pack:" + m_path + u" fold journal failured");
        m_checkpointFailure = Status::IOError(u"cannot write the directory of " + m_path);
        return;
    }
    m_journal->close();
    m_journalOpen = false;
    deleteFile(journalFile);
    syncFolderOf(journalFile);
}

void xOutPack::onDisk() {
    // Snapshot of the directory and header as written; startJournal uses it as the journal's base.
    m_diskEntries = entries();
    m_diskHead = m_head;
    committed();
}

void xOutPack::committed() {
    m_committed.clear();
    // Rebuilt from the whole directory, so m_committed matches m_dir exactly after each commit
    // point.
    for (const auto& [hash, fi] : m_dir) m_committed.emplace(fi.offset, fi.size);
    for (const Range& r : m_released) m_holes.removeRecord(r.first, r.second);
    m_released.clear();
}

std::vector<xFileIndex> xOutPack::entries() const {
    std::vector<xFileIndex> out;
    out.reserve(m_dir.size());
    for (const auto& [hash, fi] : m_dir) out.push_back(fi);
    return out;
}

bool xOutPack::flush() {
    // With a journal, flushing is a checkpoint: the journal, not the directory, is what reaches
    // the disk.
    if (m_journal)
        return checkpoint().ok();
    bool ok = true;
    if (m_dirty) {
        ok = writeHead(false);
        // m_dirty stays set on failure, so close tries the header again.
        m_dirty = !ok;
    }
    return ok && m_readWriter->sync();
}

void xOutPack::setDirectory(std::vector<xFileIndex> entries) {
    m_dir.clear();
    m_holes.clear();
    m_committed.clear();
    m_released.clear();
    for (const xFileIndex& fi : entries) insert(fi);
}

void xOutPack::insert(const xFileIndex& fi) {
    m_dir.emplace(fi.hash, fi);
    // The record's range is marked as used in m_holes.
    m_holes.addRecord(fi.offset, fi.size);
}

void xOutPack::commit(const xFileIndex& fi, uint64_t offset) {
    xFileIndex entry = fi;
    // The cast keeps the offset exact: place already refused any record ending beyond
    // kMaxPackSize.
    entry.offset = static_cast<uint32_t>(offset);
    insert(entry);
    if (m_journal) {
        m_ops.push_back({PackJournal::kPut, entry});
        m_uncommittedBytes += entry.size;
    }
    updateCount();
    // The header's end follows the file size, capped at 4 GiB; in this shown code it is not reset
    // on removals.
    m_head.end = static_cast<uint32_t>(std::min<uint64_t>(getSize(), kMaxPackSize));
    m_dirty = true;
}

void xOutPack::updateCount() {
    m_head.count = static_cast<uint16_t>(m_dir.size());
}

const xFileIndex* xOutPack::findIndex(uint32_t hash) const {
    auto it = m_dir.find(hash);
    return it == m_dir.end() ? nullptr : &it->second;
}

void xOutPack::forEachIndex(const std::function<void(const xFileIndex&)>& fn) const {
    for (const auto& [hash, fi] : m_dir) fn(fi);
}

bool xOutPack::writeHead(bool wholeIndex) {
    String line;
    bool ok = writeHead(wholeIndex, line);
    LogPlainW(line);
    return ok;
}

bool xOutPack::writeHead(bool wholeIndex, String& line) {
    bool sought = m_readWriter->seek(0);
    updateCount();
    line += String::format(u" name=%s count=%d write pack head before=%x", m_readWriter->getName(),
                           m_head.count, m_head.xorCode);
    // The xor is computed after the count is updated and before the header is encoded, so both
    // reach the disk matching the directory.
    m_head.xorCode = calcXor();
    line += String::format(u" after=%x", m_head.xorCode);
    if (!sought)
        return false;
    // The header and the directory go out in one write.
    const size_t dirBytes = wholeIndex ? kIndexAreaSize : size_t{m_head.count} * kIndexEntrySize;
    std::vector<uint8_t> bytes(kHeadSize + dirBytes, 0);
    m_head.encode(bytes.data());
    uint8_t* slot = bytes.data() + kHeadSize;
    for (const auto& [hash, fi] : m_dir) {
        fi.encode(slot);
        slot += kIndexEntrySize;
    }
    if (!m_readWriter->write(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    onDisk();
    return true;
}

uint64_t xOutPack::allocate(uint32_t newSize, uint32_t end, uint32_t oldSize, uint32_t oldOffset,
                            bool reuse) const {
    // A record shared with another entry (a damaged directory) is never rewritten in place.
    if (newSize <= oldSize && m_holes.isConsistent())
        return oldOffset;
    const uint64_t used = end > kDataStart ? end - kDataStart : 0;
    // Appending never lands inside a record, even when the header's end is too small.
    const uint64_t append = std::max(used, m_holes.usedEnd());
    if (!reuse)
        return append;
    // Without a fitting hole below used, the record is appended.
    return m_holes.bestFit(newSize, used).value_or(append);
}

Status xOutPack::failure(const String& what) const {
    Status status = m_readWriter->status();
    return status.ok() ? Status::IOError(what) : status;
}

Status xOutPack::place(const xFileIndex& fi, uint64_t& offset, String& line) {
    const xFileIndex* old = findIndex(fi.hash);
    // Only a new hash counts against the limit; a replacement reuses its slot.
    if (!old && m_dir.size() + 1 >= kMaxIndexCount) {
        line += String::format(u" pack full count:%d", static_cast<uint32_t>(m_dir.size()));
        return Status::TooLarge(m_path + u" is full");
    }
    uint32_t oldSize = 0, oldOffset = 0;
    if (old) {
        // A record the committed directory names is never rewritten in place.
        if (m_committed.count({old->offset, old->size}) == 0) {
            oldSize = old->size;
            oldOffset = old->offset;
        }
        // The old entry is removed before allocating, so its own range can serve as the in-place
        // spot.
        remove(fi.hash);
    }
    offset = allocate(fi.size, m_head.end, oldSize, oldOffset, reuseHoles());
    if (kDataStart + offset + fi.size > kMaxPackSize) {
        line += String::format(u" at:%llu size:%d beyond 4GiB", offset, fi.size);
        return Status::TooLarge(m_path + u" would pass 4 GiB");
    }
    return Status::OK();
}

Status xOutPack::addFileData(const xFileIndex& fi, Stream& src) {
    String line;
    uint8_t raw[kSubHeadSize];
    uint64_t offset = 0;
    if (Status placed = place(fi, offset, line); !placed.ok()) {
        LogPlainW(u"pack:" + m_path + u" add filedata" + line);
        return placed;
    }
    // The sub-head and name are read from the start of src, for the checks and the log line.
    if (!src.seek(0) || !src.readExactly(raw, kSubHeadSize)) {
        LogPlainW(u"read subhead failured");
        return Status::Corrupt(u"the record has no sub-head");
    }
    const SubHead head = SubHead::decode(raw);
    std::string name(head.nameLen, '\0');
    if (!src.readExactly(name.data(), head.nameLen)) {
        LogPlainW(u"read sub filename failured");
        return Status::Corrupt(u"the record ends inside its name");
    }
    line = u"pack:" + m_path + u" add filedata" + u" write sub file:" + ansiName(name) +
           String::format(
               u" at:%llu now:%llu size:%d file_zipsize:%d file_unzipsize:%d "
               u"file_usesize:%llu",
               offset, getSize(), fi.size, head.zipSize, head.unzipSize, head.recordSize());
    // The record must be exactly as long as its sub-head says and wholly present in src before any
    // byte is written.
    if (head.recordSize() != fi.size) {
        LogPlainW(line + u" record size mismatch");
        return Status::Corrupt(u"the record's sub-head disagrees with its size");
    }
    if (src.size() < fi.size) {
        LogPlainW(line + u" record size mismatch");
        return Status::Corrupt(u"the record ends before its size");
    }
    if (!m_readWriter->seek(kDataStart + offset)) {
        LogPlainW(line + u"set position failured");
        return failure(u"cannot seek in " + m_path);
    }
    // src is rewound, so the whole record, sub-head included, is copied byte for byte.
    if (!src.seek(0) || !m_readWriter->copyFrom(src, fi.size)) {
        Status status = failure(u"cannot write the record to " + m_path);
        LogPlainW(line + u"write block failured " + status.toString());
        return status;
    }
    commit(fi, offset);
    line += String::format(u" offset:%llu count:%d end:%d", offset, m_head.count, m_head.end);
    LogPlainW(line + u"write header succeed");
    return Status::OK();
}

Status xOutPack::copySubFile(const xFileIndex& fi, xPack& from) {
    // remove.list is refused before place runs, so the target pack is not changed.
    if (fi.hash == kRemoveListHash)
        return Status::InvalidArgument(u"remove.list is never copied");
    String line;
    uint64_t offset = 0;
    if (Status placed = place(fi, offset, line); !placed.ok()) {
        LogPlainW(u"pack:" + m_path + u" copy subfile" + line);
        return placed;
    }
    if (!m_readWriter->seek(kDataStart + offset))
        return failure(u"cannot seek in " + m_path);
    uint8_t raw[kSubHeadSize];
    SubHead head;
    std::string name;
    bool ok = from.read(raw, fi.recordPos(), kSubHeadSize);
    if (ok) {
        head = SubHead::decode(raw);
        name.assign(head.nameLen, '\0');
        // The size check and name read come before readRecord, so a record that does not fit its
        // entry is not copied.
        ok = head.recordSize() == fi.size &&
             from.read(name.data(), fi.recordPos() + kSubHeadSize, head.nameLen) &&
             from.readRecord(fi, *m_readWriter);
    }
    LogPlainW(u"pack:" + m_path + u" copy subfile:" + ansiName(name) +
              String::format(u" hash:%x crc:%x size:%d offset:%d write_position:%llu "
                             u"file_zipsize:%d file_unzipsize:%d file_usesize:%llu return:%d",
                             fi.hash, fi.crc, fi.size, fi.offset, offset, head.zipSize,
                             head.unzipSize, head.recordSize(), ok ? 1 : 0));
    if (!ok) {
        Status status = m_readWriter->status();
        // A write error from the target pack is returned as it is; otherwise the source record is
        // blamed.
        return status.ok() ? Status::Corrupt(String::format(u"record %x of %s does not copy",
                                                            fi.hash, from.getPath()))
                           : status;
    }
    commit(fi, offset);
    return Status::OK();
}

bool xOutPack::remove(uint32_t hash) {
    String line = String::format(u"pack:%s count:%d remove:%x", m_path,
                                 static_cast<uint32_t>(m_dir.size()), hash);
    // Each entry with this hash is removed in turn, until the lookup finds none.
    for (auto it = m_dir.find(hash); it != m_dir.end(); it = m_dir.find(hash)) {
        // The directory is kept sorted, so the entry that takes the freed slot is the last.
        auto last = std::prev(m_dir.end());
        // The logged values are the last entry's, or zeros with the removed type when the removed
        // entry is itself the last.
        xFileIndex shown = last->second;
        if (last == it)
            shown = {0, 0, 0, 0, it->second.type};
        const Range range{it->second.offset, it->second.size};
        // A range the committed directory still names stays occupied until the next commit point,
        // so no new record overwrites it before then.
        if (m_committed.count(range) != 0)
            m_released.push_back(range);  // still named on disk: free after the next commit
        else
            m_holes.removeRecord(range.first, range.second);
        m_dir.erase(it);
        line += String::format(u" hash:%x crc:%x size:%d zip:%d offset:%x", shown.hash, shown.crc,
                               shown.size, shown.type, shown.offset);
    }
    if (m_journal)
        m_ops.push_back({PackJournal::kRemove, xFileIndex{hash}});
    updateCount();
    line += String::format(u" lastCount:%d", m_head.count);
    m_dirty = true;
    LogPlainW(line);
    return true;
}

void xOutPack::removeDuplicates() {
    std::set<uint32_t> seen, duplicates;
    for (const auto& [hash, fi] : m_dir) {
        // Hash 0 is never treated as a duplicate.
        if (hash != 0 && !seen.insert(hash).second)
            duplicates.insert(hash);
    }
    // remove drops every entry with the hash, not only the extras: hashes 5, 5, 7 leave only 7.
    for (uint32_t hash : duplicates) remove(hash);
}
