#pragma once

#include <memory>

#include "kernel/MemoryStream.h"
#include "pack/xSubStream.h"

// A compressed entry (type 1), inflated whole into memory when it is loaded.
class xSubZipStream : public xSubStream {
public:
    using xSubStream::xSubStream;

    bool checkCrc(uint32_t crc, uint32_t size) override;
    bool isCompressed() const override { return true; }
    // Refuses a content above 1 GiB or above what the stored bytes can inflate to, and one
    // that does not inflate to exactly unzipSize bytes.
    bool load(const xFileIndex& fi, const SubHead& head) override;

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool seek(uint64_t pos) override;
    uint64_t tell() override;
    uint64_t size() override;
    void* getData() override;

private:
    std::unique_ptr<MemoryStream> m_content;
};
