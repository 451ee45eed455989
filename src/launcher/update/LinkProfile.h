#pragma once

#include <cstdint>
#include <mutex>
#include <set>

#include "kernel/String.h"
#include "net/CurlHttpDownLoad.h"

// What one update has learnt about its link to the patch server: the round trip (the wait
// between a request and the first byte of its answer), the throughput of answers' bodies,
// and the addresses that refuse several ranges in one request. Shared by the download
// threads; every member may be called from any thread.
class LinkProfile {
public:
    // Below this round trip merging ranges saves too little to be worth the extra bytes:
    // on a local network the four connections already hide the wait.
    static constexpr double kMergeAboveSeconds = 0.001;

    // Adds what one transfer showed.
    void Measure(const CurlHttpDownLoad::Timing& timing);
    // The largest gap between two records worth fetching (and dropping) to save a request:
    // what the link carries during one round trip. 0 until a round trip was measured, and
    // 0 on a link faster than kMergeAboveSeconds.
    uint64_t MergeGapBytes() const;
    double RoundTripSeconds() const;
    double BytesPerSecond() const;

    // Whether an address answered a request for several ranges with one range, the whole
    // file or an error; it then gets single ranges for the rest of the update.
    bool RefusesRanges(const String& baseUrl) const;
    void MarkRefusesRanges(const String& baseUrl);

    void Reset();

private:
    mutable std::mutex m_lock;
    double m_roundTrip = 0;  // smoothed; 0 before the first measurement
    double m_bodyBytes = 0;
    double m_bodySeconds = 0;
    std::set<String> m_refusing;
};
