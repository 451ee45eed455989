/*
 * Gathers what downloads show about the link and the servers, under one mutex so any thread may
 * report or ask. Measure accumulates timing, MergeGapBytes derives a byte count from it, and the
 * range methods track per base URL whether several-range requests work.
 */
#include "launcher/update/LinkProfile.h"

#include <algorithm>

namespace {
// Body times below curl's resolution would make any body look infinitely fast.
constexpr double kMinBodySeconds = 1e-6;
}  // namespace

void LinkProfile::Measure(const CurlHttpDownLoad::Timing& timing) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The shortest wait is the link's own; longer ones include a busy server or client.
    if (timing.waitSeconds > 0 && (m_roundTrip == 0 || timing.waitSeconds < m_roundTrip))
        m_roundTrip = timing.waitSeconds;
    m_bodyBytes += static_cast<double>(timing.bodyBytes);
    m_bodySeconds += std::max(timing.bodySeconds, kMinBodySeconds);
}

uint64_t LinkProfile::MergeGapBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_roundTrip < kMergeAboveSeconds || m_bodySeconds == 0)
        return 0;
    // Round trip times throughput: a 0.1 s round trip over 1,000,000 bytes in 2 s gives 50,000
    // bytes.
    return static_cast<uint64_t>(m_roundTrip * (m_bodyBytes / m_bodySeconds));
}

LinkProfile::Asking LinkProfile::HowToAsk(const String& baseUrl) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The first caller for a URL marks it Trying and asks with several ranges; callers meanwhile
    // ask singly, and after a refusal they merge.
    auto [it, added] = m_ranges.try_emplace(baseUrl, Ranges::Trying);
    if (added || it->second == Ranges::Answered)
        return Asking::Several;
    return it->second == Ranges::Refused ? Asking::Merged : Asking::Single;
}

void LinkProfile::RangesAnswered(const String& baseUrl, RangesResult result) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_ranges.find(baseUrl);
    // Refused and Complete settle the URL until Reset; any other result only clears a Trying
    // state.
    if (result == RangesResult::Refused)
        m_ranges[baseUrl] = Ranges::Refused;
    else if (result == RangesResult::Complete)
        m_ranges[baseUrl] = Ranges::Answered;
    else if (it != m_ranges.end() && it->second == Ranges::Trying)
        m_ranges.erase(it);  // a failure tells nothing: the next caller tries again
}

void LinkProfile::ReleaseRanges(const String& baseUrl) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (auto it = m_ranges.find(baseUrl); it != m_ranges.end() && it->second == Ranges::Trying)
        m_ranges.erase(it);
}

void LinkProfile::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_roundTrip = 0;
    m_bodyBytes = 0;
    m_bodySeconds = 0;
    m_ranges.clear();
}
