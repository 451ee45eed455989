/*
 * Converts String's UTF-16 text to and from code page 936 and UTF-8, parses leading integers, and
 * provides trimming, case, replace, split and file-extension helpers. Each conversion first checks
 * for pure ASCII and copies unit by unit, and calls the platform converters only for other text.
 * toInt and toUInt both go through parseLeading, each passing its own range limits.
 */
#include "kernel/String.h"

#include "kernel/TextConstants.h"
#include "platform/CodePage.h"

namespace {

// A byte or unit below 0x80 has the same value in ASCII, code page 936, UTF-8 and UTF-16, so text
// that passes this check can be widened or narrowed by plain copying.
bool isAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(std::u16string_view units) {
    for (char16_t c : units) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

bool isWhite(char16_t c) {
    return text::kWhiteSpace.find(c) != String::npos;
}

// Letters count from 10 in either case. Any other unit yields 99, which is at least every allowed
// base, so the digit loop stops there.
int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// Parses a leading number: optional white space, optional sign, digits of the base.
// Returns false for no digits or a value beyond limit.
bool parseLeading(const std::u16string& s, int base, bool allowNegative, uint64_t limitPos,
                  uint64_t limitNeg, int64_t& out) {
    if (base < 2 || base > 36)
        return false;
    size_t i = 0;
    while (i < s.size() && isWhite(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // The 0x or 0X prefix is skipped only in base 16. "0x" with nothing after it leaves no digits
    // and fails.
    if (base == 16 && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        i += 2;
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        int d = digitValue(s[i]);
        if (d >= base)
            break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checked after each digit. Before this step value was at most the limit, which is at most
        // 2^32, so value*base+d cannot wrap uint64. For toInt("-2147483648") the value reaches
        // 2147483648, which equals limitNeg, so the result is INT32_MIN.
        if (value > (negative ? limitNeg : limitPos))
            return false;
    }
    if (digits == 0)
        return false;
    // "-0" still parses for unsigned parses, while "-5" fails.
    if (negative && !allowNegative && value != 0)
        return false;
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

}  // namespace

String::String(const char* utf8) {
    *this = fromUtf8(utf8 ? utf8 : "");
}

String String::fromAnsi(std::string_view gbk) {
    // ASCII is the same in both code pages, and it is most of what is converted.
    if (isAscii(gbk))
        return String(std::u16string(gbk.begin(), gbk.end()));
    return String(platform::ansiToUtf16(gbk));
}

String String::fromUtf8(std::string_view utf8) {
    if (isAscii(utf8))
        return String(std::u16string(utf8.begin(), utf8.end()));
    return String(platform::utf8ToUtf16(utf8));
}

std::string String::toAnsi() const {
    if (isAscii(m_text))
        return std::string(m_text.begin(), m_text.end());
    return platform::utf16ToAnsi(m_text);
}

std::string String::toUtf8() const {
    if (isAscii(m_text))
        return std::string(m_text.begin(), m_text.end());
    return platform::utf16ToUtf8(m_text);
}

int32_t String::toInt(int base) const {
    int64_t v = 0;
    // The negative limit is one larger than the positive one, because INT32_MIN has one more unit
    // of magnitude than INT32_MAX.
    if (!parseLeading(m_text, base, true, INT32_MAX, static_cast<uint64_t>(INT32_MAX) + 1, v)) {
        return 0;
    }
    return static_cast<int32_t>(v);
}

uint32_t String::toUInt(int base) const {
    int64_t v = 0;
    if (!parseLeading(m_text, base, false, UINT32_MAX, 0, v))
        return 0;
    return static_cast<uint32_t>(v);
}

bool String::toBool() const {
    // The check is a substring search in the list, and "," is itself part of the list, so it is
    // turned away here.
    if (m_text == u",")
        return false;
    return text::kTrueWords.contains(*this);
}

String String::trim() const {
    size_t b = 0, e = m_text.size();
    while (b < e && isWhite(m_text[b])) ++b;
    while (e > b && isWhite(m_text[e - 1])) --e;
    return String(m_text.substr(b, e - b));
}

String String::toLower() const {
    std::u16string out = m_text;
    for (auto& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
    return String(std::move(out));
}

String String::toUpper() const {
    std::u16string out = m_text;
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    }
    return String(std::move(out));
}

String& String::replace(const String& from, const String& to) {
    if (from.empty())
        return *this;
    size_t pos = 0;
    // Searching resumes after the inserted text, so text inside a replacement is never searched
    // again. Replacing "a" with "aa" in "aaa" gives "aaaaaa" and stops.
    while ((pos = m_text.find(from.m_text, pos)) != npos) {
        m_text.replace(pos, from.size(), to.m_text);
        pos += to.size();
    }
    return *this;
}

String& String::replace(char16_t from, char16_t to) {
    for (auto& c : m_text) {
        if (c == from)
            c = to;
    }
    return *this;
}

String& String::removeAll(const String& sub) {
    return replace(sub, String());
}

std::vector<String> String::split(char16_t separator) const {
    return split(String(std::u16string(1, separator)));
}

std::vector<String> String::split(const String& separator) const {
    std::vector<String> out;
    // With an empty separator the whole text is one piece, or there are no pieces when the text is
    // empty.
    if (separator.empty()) {
        if (!empty())
            out.push_back(*this);
        return out;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = m_text.find(separator.m_text, start);
        size_t end = pos == npos ? m_text.size() : pos;
        // Empty pieces are dropped: ",a,,b," split on "," gives "a" and "b".
        if (end > start)
            out.push_back(String(view().substr(start, end - start)));
        if (pos == npos)
            break;
        start = pos + separator.size();
    }
    return out;
}

String String::substr(size_t pos, size_t count) const {
    // std::u16string::substr throws for a position past the end; here any such position gives an
    // empty String instead.
    if (pos >= m_text.size())
        return String();
    return String(m_text.substr(pos, count));
}

String String::withoutExtension() const {
    // The last "." decides, so "a.tar.gz" has the base "a.tar" and the extension "gz".
    size_t dot = m_text.rfind(u'.');
    return dot == npos ? *this : substr(0, dot);
}

String String::extension() const {
    size_t dot = m_text.rfind(u'.');
    return dot == npos ? String() : substr(dot + 1);
}

String String::replaceExtension(const String& ext) const {
    // The dot is always inserted: "a.txt" with "bin" gives "a.bin", and "a" gives "a.bin".
    return withoutExtension() + u"." + ext;
}
