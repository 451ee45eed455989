#pragma once

#include <cstdint>
#include <vector>

#include "pack/xPackReadWriter.h"

// Serves small reads at known positions (the records' sub-heads of a pack on the patch
// server) from blocks read ahead: neighbouring positions share one read of the inner reader
// while the block stays within kMaxBlock bytes and no gap between two of them passes kMaxGap.
// So checking a remote pack costs a few range requests instead of one per entry. Every other
// read goes to the inner reader unchanged. One thread at a time.
class xReadAheadReader : public xPackReadWriter {
public:
    static constexpr uint32_t kMaxBlock = 1u << 20;
    static constexpr uint32_t kMaxGap = 64u << 10;

    // inner must outlive this reader; span is the length of each expected read.
    xReadAheadReader(xPackReadWriter& inner, uint32_t span);

    // The positions of the reads to come, in any order. Clears what was read ahead.
    void expect(std::vector<uint64_t> positions);
    // Reads the inner reader was asked for.
    uint64_t innerReads() const { return m_innerReads; }

    bool open(const String& path, uint8_t mode) override;
    void close() override;
    Stream* getStream() override { return nullptr; }
    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void*, uint32_t) override { return false; }
    bool seek(uint64_t pos) override;
    uint64_t tell() override { return m_position; }
    uint64_t size() override { return m_inner.size(); }
    void* getHandle() override { return nullptr; }
    const String& getName() override { return m_inner.getName(); }
    bool isOpen() override { return m_inner.isOpen(); }

private:
    bool readInner(void* buf, uint64_t pos, uint32_t size);
    bool loadGroup(size_t group);

    xPackReadWriter& m_inner;
    uint32_t m_span;
    uint64_t m_position = 0;
    uint64_t m_innerReads = 0;
    std::vector<uint64_t> m_positions;  // sorted, each with span bytes inside the pack
    std::vector<size_t> m_groupOf;      // per position: its block
    std::vector<size_t> m_groupStart;   // per block: its first position
    std::vector<bool> m_groupLoaded;    // per block
    std::vector<uint8_t> m_bytes;       // span bytes per position, once loaded
};
