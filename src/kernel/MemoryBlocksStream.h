#pragma once

#include <memory>
#include <vector>

#include "kernel/Stream.h"

// A growable memory stream made of 4096-byte blocks, so that growing never copies.
class MemoryBlocksStream : public Stream, public tessel::saferefcounter<MemoryBlocksStream> {
public:
    static constexpr uint32_t kBlockSize = 4096;

    MemoryBlocksStream() = default;
    // Takes over the blocks, size and position of other, which is left empty.
    explicit MemoryBlocksStream(MemoryBlocksStream&& other) noexcept;
    MemoryBlocksStream& operator=(MemoryBlocksStream&& other) noexcept;

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void* buf, uint32_t size) override;
    bool seek(uint64_t pos) override;
    uint64_t tell() override { return m_position; }
    uint64_t size() override { return m_size; }
    const String& getName() override;
    bool isOpen() override { return true; }

    size_t blockCount() const { return m_blocks.size(); }
    // Frees every block and zeroes size and position.
    void reset();

private:
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
};
