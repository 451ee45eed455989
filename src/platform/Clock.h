#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The local wall-clock time; false when it cannot be converted.
    virtual bool localTime(LocalTime& out) = 0;
    // Milliseconds since the Unix epoch, UTC.
    virtual std::int64_t utcNowMs() = 0;
    // Milliseconds on a clock that never goes back.
    virtual std::uint64_t monotonicMs() = 0;
};

Clock& clock();

}  // namespace platform
