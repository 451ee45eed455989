#include "launcher/update/LinkProfile.h"

#include <algorithm>

namespace {
// Weight of the newest round trip in the smoothed value.
constexpr double kRoundTripWeight = 0.25;
// Body times below curl's resolution would make any body look infinitely fast.
constexpr double kMinBodySeconds = 1e-6;
}  // namespace

void LinkProfile::Measure(const CurlHttpDownLoad::Timing& timing) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (timing.waitSeconds > 0) {
        m_roundTrip = m_roundTrip == 0
                          ? timing.waitSeconds
                          : m_roundTrip + kRoundTripWeight * (timing.waitSeconds - m_roundTrip);
    }
    m_bodyBytes += static_cast<double>(timing.bodyBytes);
    m_bodySeconds += std::max(timing.bodySeconds, kMinBodySeconds);
}

uint64_t LinkProfile::MergeGapBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_roundTrip < kMergeAboveSeconds || m_bodySeconds == 0)
        return 0;
    return static_cast<uint64_t>(m_roundTrip * (m_bodyBytes / m_bodySeconds));
}

double LinkProfile::RoundTripSeconds() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_roundTrip;
}

double LinkProfile::BytesPerSecond() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bodySeconds == 0 ? 0 : m_bodyBytes / m_bodySeconds;
}

bool LinkProfile::RefusesRanges(const String& baseUrl) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_refusing.count(baseUrl) != 0;
}

void LinkProfile::MarkRefusesRanges(const String& baseUrl) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_refusing.insert(baseUrl);
}

void LinkProfile::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_roundTrip = 0;
    m_bodyBytes = 0;
    m_bodySeconds = 0;
    m_refusing.clear();
}
