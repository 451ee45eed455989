#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

// The free space of a pack's data area, kept ordered so that a writer finds the best hole for
// a new record in O(log n) instead of sorting its directory on every add.
//
// A hole is the space in front of a record that no record covers; the space after the last
// record is not a hole (it is reached by appending). Records are expected not to overlap:
// once one does (a damaged directory), the map offers no holes any more, so that a writer
// never places a record over live data.
class HoleMap {
public:
    void clear();
    void addRecord(uint64_t offset, uint64_t size);
    void removeRecord(uint64_t offset, uint64_t size);

    // The start of the smallest hole of at least size bytes whose waste is below maxWaste;
    // of equal holes the first. Empty when there is none.
    std::optional<uint64_t> bestFit(uint64_t size, uint64_t maxWaste) const;
    // Where the last record ends (0 without records).
    uint64_t usedEnd() const;
    // False once records overlapped.
    bool isConsistent() const { return !m_overlapped; }

private:
    void addHole(uint64_t start, uint64_t end);
    void removeHole(uint64_t start, uint64_t end);
    void markOverlapped(uint64_t end);

    std::map<uint64_t, uint64_t> m_records;           // offset -> size
    std::set<std::pair<uint64_t, uint64_t>> m_holes;  // (length, start)
    bool m_overlapped = false;
    uint64_t m_overlappedEnd = 0;
};
