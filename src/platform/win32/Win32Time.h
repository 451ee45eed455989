#pragma once

#include <windows.h>

#include <cstdint>

namespace platform {

// FILETIME counts 100 ns steps since 1601-01-01; this many lie before the Unix epoch.
inline constexpr std::int64_t kEpochDifference100ns = 116444736000000000LL;

// Milliseconds since the Unix epoch, UTC.
inline std::int64_t toUnixMs(const FILETIME& ft) {
    std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - kEpochDifference100ns) / 10000;
}

inline FILETIME toFileTime(std::int64_t unixMs) {
    std::int64_t ticks = unixMs * 10000 + kEpochDifference100ns;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return ft;
}

}  // namespace platform
