#pragma once

#include <cstdint>

// Tells a stalled download from a slow start. The shown rate is smoothed (it halves each
// second once no bytes arrive, and starts near zero), so a download counts as stalled only
// after its rate stayed below the minimum for a few seconds.
class StallWatch {
public:
    static constexpr uint32_t kMinBytesPerSecond = 1024;
    static constexpr uint64_t kAfterMs = 3000;

    // One look at the download; always false while none runs.
    bool stalled(bool downloading, uint32_t bytesPerSecond, uint64_t nowMs);

private:
    bool m_slow = false;
    uint64_t m_slowSinceMs = 0;
};
