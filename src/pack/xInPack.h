#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "pack/xPack.h"
#include "pack/xSubStream.h"

// Reads a pack and hands out its entries as streams. For one thread at a time, except
// xMultiThreadInPak.
class xInPack : public xPack {
public:
    // readWriter is not owned: file-backed readers embed theirs, the updaters hand in a remote
    // one.
    explicit xInPack(xPackReadWriter* readWriter) : xPack(readWriter) {}

    // Opens the read-writer read-only on path and reads the header and the directory.
    bool open(const String& path) override;

    // A new stream over the entry's content, or null when the entry is missing, has an unknown
    // type, or its record does not check. outName (may be null) receives the entry's name.
    // A pack closed while idle is reopened first. The pack must outlive the stream.
    std::unique_ptr<xSubStream> getStream(uint32_t hash, String* outName = nullptr);

    enum class EntryCheck {
        kIntact,
        kUnreadable,  // missing, unknown type, or a record that does not fit its entry
        kChecksum,    // the stored bytes do not give the entry's crc
    };
    // The check of one entry as getStream and xSubStream::checkCrc make it, reading the record
    // once and without inflating compressed content: a compressed entry whose stored bytes
    // match its crc would come from the patch server just the same. outName (may be null)
    // receives the entry's name when its sub-head could be read.
    EntryCheck verifyEntry(const xFileIndex& fi, String* outName);
    // The same check of every entry, in file order, reading the pack in large pieces. fn gets
    // each entry, its result and, for an entry that is not intact, its name when it could be
    // read; returning false stops.
    void verifyEntries(const std::function<bool(const xFileIndex&, EntryCheck, const String&)>& fn);

    // Idle handling; nothing here, see xMultiThreadInPak.
    virtual void cleanCache(bool force) {}
    virtual void markBusy() {}

    const xFileIndex* findIndex(uint32_t hash) const override;
    void forEachIndex(const std::function<void(const xFileIndex&)>& fn) const override;
    uint32_t indexCount() const override { return static_cast<uint32_t>(m_index.size()); }

protected:
    void setDirectory(std::vector<xFileIndex> entries) override;
    // Opens the read-writer again after an idle close.
    virtual bool reopen();

private:
    std::mutex m_reopenLock;
    std::vector<uint8_t> m_checkBuffer;  // reused by verifyEntry
    std::vector<xFileIndex> m_index;
};
