#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "pack/HoleMap.h"
#include "pack/xPack.h"

// Changes a pack in place: adds records (placing them in holes by best fit), copies records
// from another pack, removes entries. Records reach the data area at once; the header and
// the directory only on close() (or flush()). One thread at a time; every operation other
// than open() needs a successfully opened pack. Each operation writes one log line.
class xOutPack : public xPack {
public:
    explicit xOutPack(xPackReadWriter* readWriter) : xPack(readWriter) {}
    ~xOutPack() override = default;

    // Opens path for reading and writing, creating it and its folders when missing. A file
    // that is not a valid pack gets a fresh empty header and directory.
    bool open(const String& path) override;
    // Writes the header and the directory when they changed, then closes the read-writer.
    void close() override;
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

    Directory m_dir;
    HoleMap m_holes;
    bool m_dirty = false;
};
