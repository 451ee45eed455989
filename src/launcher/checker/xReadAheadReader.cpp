/*
 * Groups the expected positions once in expect, then answers reads at those positions from a copy
 * kept per position. A whole block is loaded through the inner reader the first time any of its
 * positions is read. seek and tell only move a local position, which the plain path hands to the
 * inner reader before each of its reads.
 */
#include "launcher/checker/xReadAheadReader.h"

#include <algorithm>
#include <cstring>

xReadAheadReader::xReadAheadReader(xPackReadWriter& inner, uint32_t span)
    : m_inner(inner), m_span(span) {}

bool xReadAheadReader::open(const String& path, uint8_t mode) {
    m_position = 0;
    // Opening forgets the positions of a previous file before the inner reader opens.
    expect({});
    return m_inner.open(path, mode);
}

void xReadAheadReader::close() {
    expect({});
    m_inner.close();
}

void xReadAheadReader::expect(std::vector<uint64_t> positions) {
    const uint64_t total = m_inner.size();
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Keeps only positions with span bytes left in the pack: with size 1000 and span 16, position
    // 990 leaves 10 bytes and is dropped, while 984 stays.
    std::erase_if(positions, [&](uint64_t p) { return p > total || total - p < m_span; });
    m_positions = std::move(positions);
    m_groupOf.assign(m_positions.size(), 0);
    m_groupStart.clear();
    for (size_t i = 0; i < m_positions.size(); ++i) {
        // A position joins the current block when the block would still end within kMaxBlock bytes
        // of its first position and the position starts at most kMaxGap past the end of the
        // previous read; with span 16, positions 0 and 100 share a block and 200000 starts
        // another.
        bool joins = i > 0 &&
                     m_positions[i] + m_span - m_positions[m_groupStart.back()] <= kMaxBlock &&
                     m_positions[i] <= m_positions[i - 1] + m_span + kMaxGap;
        if (!joins)
            m_groupStart.push_back(i);
        m_groupOf[i] = m_groupStart.size() - 1;
    }
    m_groupLoaded.assign(m_groupStart.size(), false);
    m_bytes.assign(m_positions.size() * m_span, 0);
}

bool xReadAheadReader::readInner(void* buf, uint64_t pos, uint32_t size) {
    ++m_innerReads;
    uint32_t got = 0;
    return m_inner.seek(pos) && m_inner.read(buf, size, &got) && got == size;
}

bool xReadAheadReader::loadGroup(size_t group) {
    size_t first = m_groupStart[group];
    size_t end = group + 1 < m_groupStart.size() ? m_groupStart[group + 1] : m_positions.size();
    uint64_t start = m_positions[first];
    // For the block of 0 and 100 with span 16, this is one inner read of 116 bytes, copied into
    // the two slots.
    auto length = static_cast<uint32_t>(m_positions[end - 1] + m_span - start);
    std::vector<uint8_t> block(length);
    if (!readInner(block.data(), start, length))
        return false;
    for (size_t i = first; i < end; ++i)
        std::memcpy(&m_bytes[i * m_span], &block[m_positions[i] - start], m_span);
    m_groupLoaded[group] = true;
    return true;
}

bool xReadAheadReader::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    auto it = std::lower_bound(m_positions.begin(), m_positions.end(), m_position);
    // A read is served from a block only when it is no longer than span and starts exactly at an
    // expected position; a zero-size read there answers false.
    if (size <= m_span && it != m_positions.end() && *it == m_position) {
        size_t i = static_cast<size_t>(it - m_positions.begin());
        size_t group = m_groupOf[i];
        // A block is loaded once and kept until the next expect; if loading fails, the read falls
        // through to the plain path.
        if (m_groupLoaded[group] || loadGroup(group)) {
            std::memcpy(buf, &m_bytes[i * m_span], size);
            m_position += size;
            if (got)
                *got = size;
            return size != 0;
        }
    }
    // Not read ahead (or the block failed): the plain read reports the failure itself.
    if (!m_inner.seek(m_position))
        return false;
    ++m_innerReads;
    uint32_t n = 0;
    bool ok = m_inner.read(buf, size, &n);
    m_position += n;
    if (got)
        *got = n;
    return ok;
}

bool xReadAheadReader::seek(uint64_t pos) {
    // Seeking to the very end is allowed; the inner reader itself moves only when a plain read
    // needs it.
    if (pos > m_inner.size())
        return false;
    m_position = pos;
    return true;
}
