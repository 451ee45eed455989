#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between UTF-16 and the narrow encodings the program meets: code page 936
// (GBK) for packs, XML and "config.ini", UTF-8 for paths and the network. A unit that
// cannot be converted becomes "?", so a name or a log line is never cut short. Any thread.
std::u16string ansiToUtf16(std::string_view gbk);
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToAnsi(std::u16string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace platform
