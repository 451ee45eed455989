/*
 * Next walks the ordered records from where the last plan ended, growing the current range over
 * touching or near records and starting a new range otherwise, with one span per range naming the
 * records it covers. The sinks route each piece of an answer by range index through take, which
 * cuts it at record bounds and writes the parts to the records' streams. Replan rewinds to the
 * start of the last plan.
 */
#include "launcher/update/RangePlan.h"

#include <algorithm>

RangePlan::RangePlan(std::vector<Record> records, Arrived arrived, Received received)
    : m_records(std::move(records)),
      m_arrived(std::move(arrived)),
      m_onReceived(std::move(received)),
      m_received(m_records.size(), 0) {}

const std::vector<ByteRange>& RangePlan::Next(uint64_t maxGap, size_t maxRanges,
                                              uint64_t maxBytes) {
    m_ranges.clear();
    m_spans.clear();
    // The new plan starts where the previous one ended; Replan resets m_end so the same records
    // are planned again.
    m_begin = m_end;
    uint64_t planned = 0;
    for (size_t i = m_begin; i < m_records.size(); ++i) {
        const Record& r = m_records[i];
        if (!m_ranges.empty()) {
            ByteRange& last = m_ranges.back();
            uint64_t end = last.first + last.size;
            uint64_t newEnd = std::max(end, r.pos + r.size);
            bool touching = r.pos <= end;
            // touching skips the gap test, where r.pos - end would wrap below zero, and joins even
            // past maxBytes. E.g. a range at 100 of size 100, a record at 250 of size 50, maxGap
            // 64: the gap of 50 fits, planned grows by 100 and the range becomes 100..300.
            if (touching || (r.pos - end <= maxGap && planned + (newEnd - end) <= maxBytes)) {
                planned += newEnd - end;
                last.size = newEnd - last.first;
                m_spans.back().end = i + 1;
                m_end = i + 1;
                continue;
            }
            // A record that neither joins nor fits ends the plan; the first record of a plan is
            // always taken, however large, so each Next advances.
            if (m_ranges.size() == maxRanges || planned + r.size > maxBytes)
                break;
        }
        m_ranges.push_back({r.pos, r.size});
        m_spans.push_back({i, i + 1, 0});
        planned += r.size;
        m_end = i + 1;
    }
    return m_ranges;
}

void RangePlan::Replan() {
    m_end = m_begin;
    m_ranges.clear();
    m_spans.clear();
}

bool RangePlan::TakePart(size_t index, const void* data, uint32_t size, void* plan) {
    return static_cast<RangePlan*>(plan)->take(index, static_cast<const char*>(data), size);
}

bool RangePlan::TakeSingle(const void* data, uint32_t size, void* single) {
    auto* s = static_cast<Single*>(single);
    return s->plan->take(s->index, static_cast<const char*>(data), size);
}

bool RangePlan::take(size_t index, const char* data, uint32_t size) {
    // at() throws for an index outside the last plan.
    Span& span = m_spans.at(index);
    // delivered tells how far earlier pieces reached into the range, e.g. a range at 100 with 30
    // delivered and a piece of 40 covers 130..170; a record at 150 of size 10 gets bytes 20..30 of
    // the piece.
    uint64_t from = m_ranges[index].first + span.delivered;
    uint64_t to = from + size;
    for (size_t i = span.first; i < span.end; ++i) {
        Record& r = m_records[i];
        uint64_t begin = std::max(from, r.pos);
        uint64_t end = std::min(to, r.pos + r.size);
        // Gap bytes overlap no record; a record whose stream was released on completion is skipped
        // as well.
        if (begin >= end || !r.target)
            continue;
        auto n = static_cast<uint32_t>(end - begin);
        if (!r.target->write(data + (begin - from), n))
            return false;
        m_received[i] += n;
        // Without an Arrived callback the target stays set.
        if (m_received[i] == r.size && m_arrived) {
            // The stream may now go elsewhere (to the writer): never written to again.
            r.target = nullptr;
            m_arrived(i);
        }
    }
    // Counted whether or not a record took the bytes, so dropped gaps show in WireBytes and in the
    // speed.
    span.delivered += size;
    m_wireBytes += size;
    if (m_onReceived)
        m_onReceived(size);
    return true;
}

bool RangePlan::Complete(size_t i) const {
    return m_received[i] == m_records[i].size;
}
