#include <windows.h>

#include "platform/CodePage.h"

namespace platform {

namespace {

constexpr UINT kGbk = 936;

// Length of the byte sequence that starts with lead, as the code page reads it.
size_t sequenceLength(UINT codePage, unsigned char lead) {
    if (codePage == CP_UTF8) {
        if (lead < 0x80)
            return 1;
        if ((lead & 0xE0) == 0xC0)
            return 2;
        if ((lead & 0xF0) == 0xE0)
            return 3;
        if ((lead & 0xF8) == 0xF0)
            return 4;
        return 1;
    }
    return ::IsDBCSLeadByteEx(codePage, lead) ? 2 : 1;
}

// Converts strictly; false when any sequence is invalid.
bool toWideStrict(UINT codePage, const char* data, size_t bytes, std::u16string& out) {
    int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, static_cast<int>(bytes),
                                  nullptr, 0);
    if (n <= 0)
        return false;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, static_cast<int>(bytes),
                          reinterpret_cast<wchar_t*>(out.data() + at), n);
    return true;
}

// The system would put U+FFFD or a code page's own default character where a sequence
// is invalid; the program's rule is one "?" per byte that cannot be read.
std::u16string toWide(UINT codePage, std::string_view text) {
    std::u16string out;
    if (text.empty() || toWideStrict(codePage, text.data(), text.size(), out))
        return out;
    out.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t len = sequenceLength(codePage, static_cast<unsigned char>(text[pos]));
        if (len > text.size() - pos || !toWideStrict(codePage, text.data() + pos, len, out)) {
            out.push_back(u'?');
            ++pos;
            continue;
        }
        pos += len;
    }
    return out;
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// One character (one unit, or a surrogate pair) to the code page; false when it has none.
bool fromWideStrict(UINT codePage, const char16_t* units, size_t count, std::string& out) {
    // Code page 936 only refuses through the default-character flag; UTF-8 through the
    // error flag (lone surrogates).
    BOOL usedDefault = FALSE;
    DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL* used = codePage == CP_UTF8 ? nullptr : &usedDefault;
    auto* wide = reinterpret_cast<const wchar_t*>(units);
    int n = ::WideCharToMultiByte(codePage, flags, wide, static_cast<int>(count), nullptr, 0,
                                  nullptr, used);
    if (n <= 0 || usedDefault)
        return false;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    ::WideCharToMultiByte(codePage, flags, wide, static_cast<int>(count), out.data() + at, n,
                          nullptr, nullptr);
    return true;
}

std::string fromWide(UINT codePage, std::u16string_view text) {
    std::string out;
    if (text.empty() || fromWideStrict(codePage, text.data(), text.size(), out))
        return out;
    out.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t len =
            isHighSurrogate(text[pos]) && pos + 1 < text.size() && isLowSurrogate(text[pos + 1])
                ? 2
                : 1;
        if (!fromWideStrict(codePage, text.data() + pos, len, out))
            out.append(len, '?');
        pos += len;
    }
    return out;
}

}  // namespace

std::u16string ansiToUtf16(std::string_view gbk) {
    return toWide(kGbk, gbk);
}
std::u16string utf8ToUtf16(std::string_view utf8) {
    return toWide(CP_UTF8, utf8);
}
std::string utf16ToAnsi(std::u16string_view text) {
    return fromWide(kGbk, text);
}
std::string utf16ToUtf8(std::u16string_view text) {
    return fromWide(CP_UTF8, text);
}

}  // namespace platform
