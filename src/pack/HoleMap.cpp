/*
 * Keeps a pack's records as an offset-to-size map and the gaps between neighbouring records as a
 * set ordered by length and then start, so bestFit can find the smallest fitting gap with one
 * lower_bound. addRecord splits the gap a new record lands in, and removeRecord merges the gaps on
 * both sides of the one it drops. The first gap runs from 0 to the first record. After the first
 * colliding record, markOverlapped empties both containers, and from then on the map only grows a
 * recorded end.
 */
#include "pack/HoleMap.h"

#include <algorithm>
#include <iterator>

void HoleMap::clear() {
    m_records.clear();
    m_holes.clear();
    m_overlapped = false;
    m_overlappedEnd = 0;
}

// Zero-length gaps are never stored, and removeHole skips them the same way, so each add and
// remove stays paired.
void HoleMap::addHole(uint64_t start, uint64_t end) {
    if (end > start)
        m_holes.emplace(end - start, start);
}

void HoleMap::removeHole(uint64_t start, uint64_t end) {
    if (end > start)
        m_holes.erase({end - start, start});
}

void HoleMap::markOverlapped(uint64_t end) {
    // usedEnd() must be read here, while m_overlapped is still false and m_records is still
    // filled, so it returns the end of the last record.
    m_overlappedEnd = std::max({usedEnd(), end});
    m_overlapped = true;
    m_records.clear();
    m_holes.clear();
}

void HoleMap::addRecord(uint64_t offset, uint64_t size) {
    const uint64_t end = offset + size;
    if (m_overlapped) {
        m_overlappedEnd = std::max(m_overlappedEnd, end);
        return;
    }
    auto next = m_records.lower_bound(offset);
    uint64_t prevEnd = 0;
    if (next != m_records.begin()) {
        auto prev = std::prev(next);
        prevEnd = prev->first + prev->second;
    }
    bool hasNext = next != m_records.end();
    // A collision is a start inside the previous record, a start equal to the next record's start,
    // or an end past the next start. Touching is allowed: with the previous record ending at 150,
    // a record at 140 collides, but one at 150 does not.
    if (offset < prevEnd || (hasNext && (next->first == offset || end > next->first))) {
        markOverlapped(end);
        return;
    }
    // The gap (prevEnd, next) becomes (prevEnd, offset) plus (end, next). For example, with
    // prevEnd 100, next at 300 and a record at 150 of size 50, the hole of length 200 at 100
    // becomes holes of 50 at 100 and 100 at 200.
    if (hasNext) {
        removeHole(prevEnd, next->first);
        addHole(end, next->first);
    }
    // Without a next record, the space in front of the new last record turns from tail space into
    // a hole.
    addHole(prevEnd, offset);
    m_records.emplace(offset, size);
}

void HoleMap::removeRecord(uint64_t offset, uint64_t size) {
    if (m_overlapped)
        return;
    auto it = m_records.find(offset);
    // Only an exact offset and size match is removed; anything else leaves the map unchanged.
    if (it == m_records.end() || it->second != size)
        return;
    uint64_t prevEnd = 0;
    if (it != m_records.begin()) {
        auto prev = std::prev(it);
        prevEnd = prev->first + prev->second;
    }
    removeHole(prevEnd, offset);
    auto next = std::next(it);
    // Without a next record, the gap in front of the removed record goes back to tail space and is
    // no longer a hole.
    if (next != m_records.end()) {
        removeHole(offset + size, next->first);
        addHole(prevEnd, next->first);
    }
    m_records.erase(it);
}

std::optional<uint64_t> HoleMap::bestFit(uint64_t size, uint64_t maxWaste) const {
    if (m_overlapped)
        return std::nullopt;
    // This is the smallest hole of at least size bytes, and the lowest start among holes of equal
    // length. If that hole wastes too much, every larger hole wastes more. For example, with size
    // 100 and a hole of 130, maxWaste 32 accepts (waste 30) but maxWaste 30 refuses. A maxWaste of
    // 0 refuses every hole.
    auto it = m_holes.lower_bound({size, 0});
    if (it == m_holes.end() || it->first - size >= maxWaste)
        return std::nullopt;
    return it->second;
}

uint64_t HoleMap::usedEnd() const {
    if (m_overlapped)
        return m_overlappedEnd;
    if (m_records.empty())
        return 0;
    auto last = std::prev(m_records.end());
    return last->first + last->second;
}
