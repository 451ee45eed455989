#pragma once

#include <string>

#include "kernel/Format.h"
#include "kernel/String.h"

// printf-style log functions. Formatting happens in the calling thread; the writer adds the
// time stamp. Levels: -1 information, 0 error.
void logNarrow(int level, const std::string& text);
void logWide(int level, const String& text);

template <typename... Args>
void LogInfoA(const char* fmt, const Args&... args) {
    logNarrow(-1, formatText<char>(fmt, {FormatArg(args)...}));
}
template <typename... Args>
void LogErrorA(const char* fmt, const Args&... args) {
    logNarrow(0, formatText<char>(fmt, {FormatArg(args)...}));
}
template <typename... Args>
void LogInfoW(const char16_t* fmt, const Args&... args) {
    logWide(-1, String(formatText<char16_t>(fmt, {FormatArg(args)...})));
}
template <typename... Args>
void LogErrorW(const char16_t* fmt, const Args&... args) {
    logWide(0, String(formatText<char16_t>(fmt, {FormatArg(args)...})));
}
// An already formatted text.
inline void LogPlainW(const String& text) {
    logWide(-1, text);
}
