#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/Stream.h"
#include "net/ByteRange.h"

// Groups records of one remote pack into the ranges of requests and routes the bytes of
// each answer to the records they belong to. Records join one range when the gap between
// them is small; the gap's bytes are dropped and never reach a record. A range covers
// whole records only, ranges of one request do not touch, and each record's bytes arrive
// in order, so every record's stream receives exactly its own bytes, once.
//
// A record is announced as soon as its last byte arrived, while the answer is still under
// way, so that it need not wait for the records after it; the plan never touches its stream
// again.
class RangePlan {
public:
    // Called with a record's index when its bytes are complete.
    using Arrived = std::function<void(size_t index)>;
    // Called with the size of every piece of an answer as it comes, dropped gaps included:
    // a long answer over a slow line shows its speed while it flows, not when it ends.
    using Received = std::function<void(uint64_t bytes)>;

    struct Record {
        uint64_t pos = 0;  // in the remote pack
        uint64_t size = 0;
        Stream* target = nullptr;  // receives the record's bytes; not owned
    };

    // records: ordered by position.
    explicit RangePlan(std::vector<Record> records, Arrived arrived = {}, Received received = {});

    // Plans the next request from the first record not planned yet: a record joins the
    // range before it when at most maxGap bytes lie between them (touching or overlapping
    // records always join); at most maxRanges ranges, and no further range once maxBytes
    // are planned. Empty when every record is planned.
    const std::vector<ByteRange>& Next(uint64_t maxGap, size_t maxRanges, uint64_t maxBytes);
    // Forgets the last plan, so that Next plans its records again (with other limits).
    void Replan();
    // The records of the last plan, as indices into the records given.
    size_t PlannedBegin() const { return m_begin; }
    size_t PlannedEnd() const { return m_end; }

    // Sinks for the answer to the last plan: bytes of range `index`, in order.
    static bool TakePart(size_t index, const void* data, uint32_t size, void* plan);
    // For a request of range `index` alone: context is a Single.
    struct Single {
        RangePlan* plan;
        size_t index;
    };
    static bool TakeSingle(const void* data, uint32_t size, void* single);

    // Whether record i has received all its bytes.
    bool Complete(size_t i) const;
    const Record& record(size_t i) const { return m_records[i]; }
    size_t size() const { return m_records.size(); }
    // Bytes the answers carried, dropped gaps included.
    uint64_t WireBytes() const { return m_wireBytes; }

private:
    struct Span {
        size_t first = 0;  // records [first, end)
        size_t end = 0;
        uint64_t delivered = 0;
    };

    bool take(size_t index, const char* data, uint32_t size);

    std::vector<Record> m_records;
    Arrived m_arrived;
    Received m_onReceived;
    std::vector<uint64_t> m_received;
    std::vector<ByteRange> m_ranges;
    std::vector<Span> m_spans;
    size_t m_begin = 0;
    size_t m_end = 0;
    uint64_t m_wireBytes = 0;
};
