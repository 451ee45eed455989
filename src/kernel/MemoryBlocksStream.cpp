/*
 * Keeps a stream's bytes in a list of fixed blocks addressed by position: byte p lives in block p
 * / 4096 at offset p % 4096. Reads and writes walk block by block. Seek only moves the position,
 * and a later write fills in any blocks up to it.
 */
#include "kernel/MemoryBlocksStream.h"

#include <algorithm>
#include <cstring>

MemoryBlocksStream::MemoryBlocksStream(MemoryBlocksStream&& other) noexcept
    : m_size(other.m_size), m_position(other.m_position), m_blocks(std::move(other.m_blocks)) {
    // Leaves other usable, with no blocks and size and position zero.
    other.reset();
}

MemoryBlocksStream& MemoryBlocksStream::operator=(MemoryBlocksStream&& other) noexcept {
    if (this != &other) {
        m_size = other.m_size;
        m_position = other.m_position;
        m_blocks = std::move(other.m_blocks);
        other.reset();
    }
    return *this;
}

bool MemoryBlocksStream::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    // Seek allows a position past the end; reading there fails instead of returning nothing.
    if (m_position > m_size)
        return false;
    uint64_t n = std::min<uint64_t>(m_size - m_position, size);
    auto* dst = static_cast<unsigned char*>(buf);
    uint64_t done = 0;
    while (done < n) {
        uint64_t block = m_position / kBlockSize;
        uint64_t offset = m_position % kBlockSize;
        // E.g. position 5000 is block 1, offset 904, so at most 3192 bytes come from that block
        // before the next.
        uint64_t step = std::min<uint64_t>(kBlockSize - offset, n - done);
        std::memcpy(dst + done, m_blocks[block].get() + offset, step);
        done += step;
        m_position += step;
    }
    if (got)
        *got = static_cast<uint32_t>(n);
    return true;
}

bool MemoryBlocksStream::write(const void* buf, uint32_t size) {
    const auto* src = static_cast<const unsigned char*>(buf);
    uint64_t done = 0;
    while (done < size) {
        uint64_t block = m_position / kBlockSize;
        // This also allocates any blocks skipped by a seek past the end; make_unique
        // value-initialises them, so the gap reads as zeros.
        while (block >= m_blocks.size()) {
            m_blocks.push_back(std::make_unique<unsigned char[]>(kBlockSize));
        }
        uint64_t offset = m_position % kBlockSize;
        uint64_t step = std::min<uint64_t>(kBlockSize - offset, size - done);
        std::memcpy(m_blocks[block].get() + offset, src + done, step);
        done += step;
        m_position += step;
    }
    // Overwriting inside existing data never shrinks the size.
    m_size = std::max(m_size, m_position);
    return true;
}

bool MemoryBlocksStream::seek(uint64_t pos) {
    m_position = pos;
    return true;
}

const String& MemoryBlocksStream::getName() {
    static const String empty;
    return empty;
}

void MemoryBlocksStream::reset() {
    m_blocks.clear();
    m_size = 0;
    m_position = 0;
}
