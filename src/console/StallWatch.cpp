/*
 * Reports a stall only after kAfterMs of unbroken slow looks; any fast look, or no download
 * running, restarts the count.
 */
#include "console/StallWatch.h"

bool StallWatch::stalled(bool downloading, uint32_t bytesPerSecond, uint64_t nowMs) {
    if (!downloading || bytesPerSecond >= kMinBytesPerSecond) {
        m_slow = false;
        return false;
    }
    if (!m_slow) {
        m_slow = true;
        m_slowSinceMs = nowMs;
    }
    return nowMs - m_slowSinceMs >= kAfterMs;
}
