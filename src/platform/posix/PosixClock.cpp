/*
 * Reads the system clocks: local calendar time through localtime_r, and milliseconds from the
 * realtime clock for timestamps and from the monotonic clock for intervals, through one static
 * instance shared by every caller.
 */
#include <time.h>

#include "platform/Clock.h"

namespace platform {
namespace {

class PosixClock final : public Clock {
public:
    bool localTime(LocalTime& out) override {
        time_t now = ::time(nullptr);
        struct tm tm;
        if (!::localtime_r(&now, &tm))
            return false;
        // tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
        out.year = tm.tm_year + 1900;
        out.month = tm.tm_mon + 1;
        out.day = tm.tm_mday;
        out.hour = tm.tm_hour;
        out.minute = tm.tm_min;
        out.second = tm.tm_sec;
        return true;
    }

    std::int64_t utcNowMs() override {
        struct timespec ts;
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }

    std::uint64_t monotonicMs() override {
        struct timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
};

}  // namespace

Clock& clock() {
    static PosixClock instance;
    return instance;
}

}  // namespace platform
