#pragma once

#include <string>

#include "platform/CodePage.h"

namespace platform {

// UTF-8 <-> the system's wide strings (UTF-16 here, as char16_t is), for paths, the
// environment and messages.
inline std::wstring widen(const std::string& utf8) {
    std::u16string units = utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string narrow(const std::wstring& wide) {
    return utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform
