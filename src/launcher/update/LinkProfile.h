#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "kernel/String.h"
#include "net/CurlHttpDownLoad.h"

// What one update has learnt about its link to the patch server: the round trip (the
// shortest wait seen between a request and the first byte of its answer), the throughput
// of answers' bodies,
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

    // How to ask an address for records.
    enum class Asking {
        Several,  // several ranges in one request
        Single,   // one range per request, records merged only where they touch
        Merged,   // one range per request, records merged up to MergeGapBytes apart
    };
    // Several ranges once the address answered such a request; merged single ranges once it
    // refused one (one range, the whole file or an error). An address not tried yet is
    // tried by one caller at a time; the others ask single ranges meanwhile, so that a
    // refusing server sends its whole-file answer once and no gap is fetched needlessly. A
    // caller told Several reports with RangesAnswered, or ReleaseRanges when it asked none.
    Asking HowToAsk(const String& baseUrl);
    void RangesAnswered(const String& baseUrl, RangesResult result);
    void ReleaseRanges(const String& baseUrl);

    void Reset();

private:
    mutable std::mutex m_lock;
    double m_roundTrip = 0;  // the shortest wait; 0 before the first measurement
    double m_bodyBytes = 0;
    double m_bodySeconds = 0;
    enum class Ranges { Trying, Answered, Refused };
    std::map<String, Ranges> m_ranges;
};
