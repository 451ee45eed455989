#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A string of UTF-16 code units with value semantics. Every path, name and message of the
// program is a String. Narrow text from packs, XML, the network and config.ini is code page
// 936 (GBK): read it with fromAnsi and write it back with toAnsi. Text for the network is
// UTF-8 (toUtf8). A `const char*` given to the constructor is UTF-8, as the source files are.
class String {
public:
    static constexpr size_t npos = std::u16string::npos;

    String() = default;
    String(const char16_t* text) : m_text(text ? text : u"") {}
    String(const char16_t* text, size_t count) : m_text(text, count) {}
    String(std::u16string text) : m_text(std::move(text)) {}
    String(std::u16string_view text) : m_text(text) {}
    String(const char* utf8);
    String(size_t count, char16_t unit) : m_text(count, unit) {}

    // Code page 936. A byte sequence the code page lacks becomes "?" (one per byte).
    static String fromAnsi(std::string_view gbk);
    static String fromUtf8(std::string_view utf8);
    // Code page 936. A unit the code page lacks becomes "?" (one per UTF-16 unit).
    std::string toAnsi() const;
    std::string toUtf8() const;

    // printf-style formatting; see kernel/Format.h for the conversions understood.
    template <typename... Args>
    static String format(const char16_t* fmt, const Args&... args);

    // Leading-number parse after leading white space; 0 for no number or out of range.
    int32_t toInt(int base = 10) const;
    uint32_t toUInt(int base = 10) const;
    // True when the text occurs in "1,是,true,True" (and is not ",").
    bool toBool() const;

    String trim() const;
    String toLower() const;  // ASCII letters only
    String toUpper() const;  // ASCII letters only
    String& replace(const String& from, const String& to);
    String& replace(char16_t from, char16_t to);
    String& removeAll(const String& sub);
    std::vector<String> split(char16_t separator) const;  // empty pieces skipped
    std::vector<String> split(const String& separator) const;

    bool contains(const String& sub) const { return m_text.find(sub.m_text) != npos; }
    bool startsWith(const String& prefix) const { return m_text.starts_with(prefix.m_text); }
    bool endsWith(const String& suffix) const { return m_text.ends_with(suffix.m_text); }
    size_t find(const String& sub, size_t pos = 0) const { return m_text.find(sub.m_text, pos); }
    size_t find(char16_t unit, size_t pos = 0) const { return m_text.find(unit, pos); }
    size_t rfind(const String& sub, size_t pos = npos) const {
        return m_text.rfind(sub.m_text, pos);
    }
    size_t rfind(char16_t unit, size_t pos = npos) const { return m_text.rfind(unit, pos); }
    String substr(size_t pos, size_t count = npos) const;

    // File-name helpers: the part before the last ".", the part after it, and the name
    // with the part after it replaced. Without a "." the whole text is the base and the
    // extension is empty.
    String withoutExtension() const;
    String extension() const;
    String replaceExtension(const String& ext) const;

    size_t size() const { return m_text.size(); }
    size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }
    const char16_t* c_str() const { return m_text.c_str(); }
    const std::u16string& str() const { return m_text; }
    std::u16string_view view() const { return m_text; }
    char16_t operator[](size_t i) const { return m_text[i]; }
    char16_t back() const { return m_text.back(); }

    String& operator+=(const String& other) {
        m_text += other.m_text;
        return *this;
    }
    String& operator+=(char16_t unit) {
        m_text += unit;
        return *this;
    }
    friend String operator+(String a, const String& b) { return a += b; }
    friend String operator+(String a, const char16_t* b) { return a += String(b); }
    friend String operator+(const char16_t* a, const String& b) { return String(a) += b; }
    friend String operator+(String a, const char* b) { return a += String(b); }
    friend String operator+(const char* a, const String& b) { return String(a) += b; }
    friend bool operator==(const String& a, const String& b) { return a.m_text == b.m_text; }
    friend auto operator<=>(const String& a, const String& b) { return a.m_text <=> b.m_text; }

private:
    std::u16string m_text;
};

template <>
struct std::hash<String> {
    size_t operator()(const String& s) const noexcept {
        return std::hash<std::u16string>()(s.str());
    }
};

#include "kernel/Format.h"

template <typename... Args>
String String::format(const char16_t* fmt, const Args&... args) {
    return String(formatText<char16_t>(fmt, {FormatArg(args)...}));
}
