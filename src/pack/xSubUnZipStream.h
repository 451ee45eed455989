#pragma once

#include "pack/xSubStream.h"

// A stored entry (type 2), read straight from the pack inside the entry's payload window.
class xSubUnZipStream : public xSubStream {
public:
    using xSubStream::xSubStream;

    bool checkCrc(uint32_t crc, uint32_t size) override;
    bool isCompressed() const override { return false; }
    // Refuses a record whose stored and content sizes differ.
    bool load(const xFileIndex& fi, const SubHead& head) override;

    // Reads up to size bytes inside the window; a read at its end fails.
    bool read(void* buf, uint32_t size, uint32_t* got) override;
    // Positions 0 to the length.
    bool seek(uint64_t pos) override;
    uint64_t tell() override { return m_position; }
    uint64_t size() override { return m_length; }

private:
    uint64_t m_start = 0;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
};
