/*
 * Reads local wall-clock time, UTC time and a monotonic millisecond counter through Windows calls,
 * handing out one stateless instance from clock().
 */
#include <windows.h>

#include "platform/Clock.h"
#include "platform/win32/Win32Time.h"

namespace platform {
namespace {

class Win32Clock final : public Clock {
public:
    bool localTime(LocalTime& out) override {
        SYSTEMTIME st;
        ::GetLocalTime(&st);
        out.year = st.wYear;
        out.month = st.wMonth;
        out.day = st.wDay;
        out.hour = st.wHour;
        out.minute = st.wMinute;
        out.second = st.wSecond;
        return true;
    }

    std::int64_t utcNowMs() override {
        FILETIME ft;
        ::GetSystemTimeAsFileTime(&ft);
        return toUnixMs(ft);
    }

    // GetTickCount64 counts milliseconds since system start and ignores wall-clock changes, so it
    // suits measuring intervals.
    std::uint64_t monotonicMs() override { return ::GetTickCount64(); }
};

}  // namespace

Clock& clock() {
    static Win32Clock instance;
    return instance;
}

}  // namespace platform
