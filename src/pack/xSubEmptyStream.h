#pragma once

#include "pack/xSubStream.h"

// An empty entry (type 3): nothing to read.
class xSubEmptyStream : public xSubStream {
public:
    using xSubStream::xSubStream;

    // An empty entry carries no checksum: it checks only with crc 0.
    bool checkCrc(uint32_t crc, uint32_t) override { return crc == 0; }
    bool isCompressed() const override { return false; }

    bool read(void*, uint32_t, uint32_t* got) override;
    bool seek(uint64_t pos) override { return pos == 0; }
    uint64_t tell() override { return 0; }
    uint64_t size() override { return 0; }
};
