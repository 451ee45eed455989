#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/String.h"
#include "pack/SubHead.h"
#include "pack/xFileIndex.h"
#include "pack/xPackReadWriter.h"
#include "pack/xPakHead.h"

// What readers and writers of a pack share: the header, the directory and positional reads
// through a read-writer. Every number read from a pack is untrusted: ranges are checked in
// 64 bits against the pack's length before they are read or allocated.
class xPack {
public:
    // readWriter carries the bytes; it is not owned and must outlive the pack.
    explicit xPack(xPackReadWriter* readWriter) : m_readWriter(readWriter) {}
    virtual ~xPack() = default;
    xPack(const xPack&) = delete;
    xPack& operator=(const xPack&) = delete;

    virtual bool open(const String& path) = 0;
    virtual void close();
    // The read-writer is open and the header is valid.
    virtual bool isValid();
    // Exactly size bytes at pos; false for a range that leaves the pack.
    virtual bool read(void* buf, uint64_t pos, uint32_t size);
    virtual uint64_t getSize();
    // Called once the directory has been read.
    virtual void touch() {}

    // The directory, sorted by hash, largest first. Pointers stay valid until the next change.
    virtual const xFileIndex* findIndex(uint32_t hash) const = 0;
    virtual void forEachIndex(const std::function<void(const xFileIndex&)>& fn) const = 0;
    // Entries held; 0 when the directory could not be read.
    virtual uint32_t indexCount() const = 0;

    // Reads the entry's sub-head and its name (code page 936). False when the entry is missing,
    // its record leaves the pack, or the sub-head disagrees with the entry's size.
    bool getFileName(uint32_t hash, SubHead& head, String& out);
    // Copies the entry's whole record (fi.size bytes) into out, after checking that it lies
    // inside the pack. The caller checks the sub-head.
    bool readRecord(const xFileIndex& fi, Stream& out);
    uint64_t getTotalSize() const;
    // Length of the pack not covered by any record: what a compaction would win.
    uint64_t getHoleSize();
    // The directory checksum of the entries held.
    uint32_t calcXor() const;
    // Header valid, stored checksum right, and every record inside the pack with a sub-head
    // that matches its entry. Payloads are not read (see xSubStream::checkCrc).
    bool checkAll();
    // Leaves in mine the entries (hash, crc, size) that only this pack has or that differ, and
    // in theirs those only other has; name.list takes no part. Nothing happens for a null other.
    void compareIndex(const xPack* other, std::vector<IndexTriple>& mine,
                      std::vector<IndexTriple>& theirs) const;

    const String& getPath() const { return m_path; }
    const xPakHead& getHead() const { return m_head; }
    xPackReadWriter* getReadWriter() const { return m_readWriter; }

protected:
    // Reads the header and the directory, then hands the entries to setDirectory. A directory
    // that cannot be read leaves no entries; the result is then the header's validity.
    bool readDirectory();
    // Takes the entries read from the pack (in file order).
    virtual void setDirectory(std::vector<xFileIndex> entries) = 0;
    // Exactly size bytes at pos of stream, inside its length.
    static bool readFrom(Stream& stream, void* buf, uint64_t pos, uint32_t size);

    String m_path;
    xPakHead m_head;
    xPackReadWriter* m_readWriter;
};
