#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class String;

// One argument of a printf-style format, with its type kept, so that "%s" means a string
// whatever its width: a narrow argument in a wide format is read as code page 936, a wide
// one in a narrow format is written as code page 936. Numbers keep their width ("%x" of
// a 32-bit -1 is ffffffff).
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, Pointer, Narrow, Wide };

    template <typename T>
    requires std::is_integral_v<T> FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_signed = v;
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = v;
        }
        m_bits = sizeof(T) * 8;
    }
    template <typename T>
    requires std::is_enum_v<T> FormatArg(T v)
        : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(float v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(const char* v) : m_kind(Kind::Narrow), m_narrow(v ? v : "(null)") {}
    FormatArg(char* v) : FormatArg(static_cast<const char*>(v)) {}
    FormatArg(const std::string& v) : m_kind(Kind::Narrow), m_narrow(v) {}
    FormatArg(std::string_view v) : m_kind(Kind::Narrow), m_narrow(v) {}
    FormatArg(const char16_t* v) : m_kind(Kind::Wide), m_wide(v ? v : u"(null)") {}
    FormatArg(char16_t* v) : FormatArg(static_cast<const char16_t*>(v)) {}
    FormatArg(const std::u16string& v) : m_kind(Kind::Wide), m_wide(v) {}
    FormatArg(const String& v);
    FormatArg(const void* v) : m_kind(Kind::Pointer), m_pointer(v) {}

    Kind kind() const { return m_kind; }
    int bits() const { return m_bits; }
    std::int64_t asSigned() const;
    std::uint64_t asUnsigned() const;
    double asDouble() const;
    const void* pointer() const { return m_pointer; }
    std::string_view narrow() const { return m_narrow; }
    std::u16string_view wide() const { return m_wide; }

private:
    Kind m_kind = Kind::Signed;
    int m_bits = 32;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    double m_double = 0;
    const void* m_pointer = nullptr;
    std::string_view m_narrow;
    std::u16string_view m_wide;
};

// The longest text a format produces; the rest is cut off rather than exhausting memory.
inline constexpr std::size_t kFormatLimit = 1 << 20;

// printf-style formatting: flags, width, precision ("*" too), the length modifiers h, l,
// ll, I64, z (accepted and ignored: the argument's own type decides), and d i u x X o c s S
// p f F e E g G %. A conversion without a matching argument prints nothing.
template <typename Char>
std::basic_string<Char> formatText(const Char* fmt, std::initializer_list<FormatArg> args);

extern template std::string formatText<char>(const char*, std::initializer_list<FormatArg>);
extern template std::u16string formatText<char16_t>(const char16_t*,
                                                    std::initializer_list<FormatArg>);
