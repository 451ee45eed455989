#pragma once

#include <cstdint>

#include "kernel/Stream.h"
#include "pack/SubHead.h"
#include "pack/xFileIndex.h"

class xInPack;

// A read-only stream over one entry of a pack, made by xInPack::getStream. It reads through
// its pack, which must outlive it.
class xSubStream : public virtual Stream {
public:
    explicit xSubStream(xInPack& pack) : m_pack(&pack) {}
    ~xSubStream() override = default;

    // The entry check: the checksum of what the pack stores for this entry equals crc
    // (compressed: the stored bytes; stored: the content; empty: crc must be 0).
    virtual bool checkCrc(uint32_t crc, uint32_t size) = 0;
    virtual bool isCompressed() const = 0;
    // Takes the entry and its sub-head; false when the record cannot be used.
    virtual bool load(const xFileIndex& fi, const SubHead& head);

    // The checksum of the content, for packs whose crc covers the content ("unpack" packs).
    // Leaves the position at 0.
    uint32_t contentCrc();

    bool write(const void* buf, uint32_t size) override;
    const String& getName() override { return m_name; }
    void setName(const String& name) { m_name = name; }
    const xFileIndex& index() const { return m_index; }
    const SubHead& subHead() const { return m_head; }

protected:
    // File position of the payload.
    uint64_t payloadPos() const {
        return m_index.recordPos() + pack::kSubHeadSize + m_head.nameLen;
    }

    xInPack* m_pack;
    String m_name;
    xFileIndex m_index;
    SubHead m_head;
};
