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
        std::int64_t ticks =
            (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        return (ticks - kEpochDifference100ns) / 10000;
    }

    std::uint64_t monotonicMs() override { return ::GetTickCount64(); }
};

}  // namespace

Clock& clock() {
    static Win32Clock instance;
    return instance;
}

}  // namespace platform
