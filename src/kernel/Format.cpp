/*
 * A printf-style formatter that parses each directive itself. Only numbers go to snprintf, through
 * a rebuilt directive whose length modifier suits the 64-bit value passed. Strings, characters and
 * padding are built directly in the output's character type, so one template serves both char and
 * char16_t. Arguments are taken in order; a directive whose argument is missing prints nothing,
 * and the output is capped at kFormatLimit.
 */
#include "kernel/Format.h"

#include <cstdio>

#include "kernel/String.h"

FormatArg::FormatArg(const String& v) : m_kind(Kind::Wide), m_wide(v.view()) {}

// A double is truncated toward zero, and a string argument reads as 0.
std::int64_t FormatArg::asSigned() const {
    switch (m_kind) {
        case Kind::Signed:
            return m_signed;
        case Kind::Unsigned:
            return static_cast<std::int64_t>(m_unsigned);
        case Kind::Double:
            return static_cast<std::int64_t>(m_double);
        case Kind::Pointer:
            return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(m_pointer));
        default:
            return 0;
    }
}

std::uint64_t FormatArg::asUnsigned() const {
    switch (m_kind) {
        case Kind::Signed:
            // A negative 32-bit value prints as its 32-bit pattern, as printf would.
            return m_bits <= 32 ? static_cast<std::uint32_t>(m_signed)
                                : static_cast<std::uint64_t>(m_signed);
        case Kind::Unsigned:
            return m_unsigned;
        case Kind::Double:
            return static_cast<std::uint64_t>(m_double);
        case Kind::Pointer:
            return reinterpret_cast<std::uintptr_t>(m_pointer);
        default:
            return 0;
    }
}

// Pointers and strings read as 0.
double FormatArg::asDouble() const {
    switch (m_kind) {
        case Kind::Double:
            return m_double;
        case Kind::Signed:
            return static_cast<double>(m_signed);
        case Kind::Unsigned:
            return static_cast<double>(m_unsigned);
        default:
            return 0;
    }
}

namespace {

template <typename Char>
void appendNarrow(std::basic_string<Char>& out, std::string_view ascii) {
    for (char c : ascii) out.push_back(static_cast<Char>(static_cast<unsigned char>(c)));
}

// A string argument in the format's own width; the other width goes through code page 936.
template <typename Char>
std::basic_string<Char> stringArg(const FormatArg& arg) {
    if constexpr (sizeof(Char) == 1) {
        if (arg.kind() == FormatArg::Kind::Narrow)
            return std::string(arg.narrow());
        if (arg.kind() == FormatArg::Kind::Wide)
            return String(arg.wide()).toAnsi();
    } else {
        if (arg.kind() == FormatArg::Kind::Wide)
            return std::u16string(arg.wide());
        if (arg.kind() == FormatArg::Kind::Narrow)
            return String::fromAnsi(arg.narrow()).str();
    }
    // Any other kind gives an empty string; the caller checks the kind first.
    return {};
}

template <typename Char>
void pad(std::basic_string<Char>& out, const std::basic_string<Char>& body, int width, bool left) {
    // Width counts code units: width 5 around "ab" adds 3 spaces. A longer body, or a negative
    // width as "*" can give, gets no padding.
    int fill = width - static_cast<int>(body.size());
    if (!left && fill > 0)
        out.append(static_cast<size_t>(fill), static_cast<Char>(' '));
    out += body;
    if (left && fill > 0)
        out.append(static_cast<size_t>(fill), static_cast<Char>(' '));
}

}  // namespace

template <typename Char>
std::basic_string<Char> formatText(const Char* fmt, std::initializer_list<FormatArg> args) {
    std::basic_string<Char> out;
    if (!fmt)
        return out;
    auto next = args.begin();
    // Hands out the next argument, or nullptr once all are used. '*' widths, '*' precisions and
    // conversions all draw from it in format order.
    auto take = [&]() -> const FormatArg* { return next == args.end() ? nullptr : &*next++; };

    // The cap is checked per format character, so one directive may overshoot it until the final
    // resize.
    for (const Char* p = fmt; *p && out.size() < kFormatLimit; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const Char* start = p++;
        // A lone '%' at the end of the format falls through to the conv check below, which copies
        // it back out.
        if (*p == '%') {
            out.push_back('%');
            continue;
        }
        std::string flags;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
            flags.push_back(static_cast<char>(*p++));
        }
        int width = -1, precision = -1;
        // A '*' width uses the argument before the converted one; a missing argument counts as 0.
        if (*p == '*') {
            const FormatArg* a = take();
            width = a ? static_cast<int>(a->asSigned()) : 0;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width = (width < 0 ? 0 : width * 10) + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            // A bare '.' means precision 0, so "%.s" prints an empty string.
            precision = 0;
            if (*p == '*') {
                const FormatArg* a = take();
                precision = a ? static_cast<int>(a->asSigned()) : 0;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        // Length modifiers: the argument's own type decides, so they are only skipped.
        while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'z' || *p == 'j' || *p == 't' ||
               *p == 'w' || *p == 'q') {
            ++p;
        }
        // Also drops a bare 'I', so "%Id" works as "%d".
        if (*p == 'I') {
            ++p;
            if ((p[0] == '6' && p[1] == '4') || (p[0] == '3' && p[1] == '2'))
                p += 2;
        }
        Char conv = *p;
        // A directive cut off by the end of the format, such as a trailing "%-5", is copied out as
        // written.
        if (!conv) {
            out.append(start, p);
            break;
        }
        bool left = flags.find('-') != std::string::npos;
        // Strings bypass snprintf. They are converted to the format's width, cut to precision in
        // code units, and padded with spaces; only the '-' flag matters.
        if (conv == 's' || conv == 'S') {
            const FormatArg* a = take();
            if (!a)
                continue;
            std::basic_string<Char> body;
            if (a->kind() == FormatArg::Kind::Narrow || a->kind() == FormatArg::Kind::Wide) {
                body = stringArg<Char>(*a);
            } else {
                // A non-string argument under %s prints "(null)", not its number.
                appendNarrow(body, "(null)");
            }
            if (precision >= 0 && body.size() > static_cast<size_t>(precision)) {
                body.resize(static_cast<size_t>(precision));
            }
            pad(out, body, width, left);
            continue;
        }
        if (conv == 'c' || conv == 'C') {
            const FormatArg* a = take();
            if (!a)
                continue;
            // The value is cast to Char, so a char format keeps only its low byte, while a
            // char16_t format keeps a full UTF-16 unit.
            std::basic_string<Char> body(1, static_cast<Char>(a->asUnsigned()));
            pad(out, body, width, left);
            continue;
        }
        // Builds the directive with no length modifier; the switch appends one. For example,
        // "%-08.3ld" becomes "%-08.3" and then "%-08.3lld".
        std::string directive = "%" + flags;
        if (width >= 0)
            directive += std::to_string(width);
        if (precision >= 0)
            directive += "." + std::to_string(precision);
        // Only conversions the switch handles pass here; for any other letter, such as 'n', no
        // argument is consumed.
        if (std::string_view("diuxXofFeEgGaAp").find(static_cast<char>(conv)) ==
            std::string_view::npos) {
            // Unknown conversion: keep the text as written.
            out.append(start, p + 1);
            continue;
        }
        char buf[512];
        const FormatArg* a = take();
        if (!a)
            continue;
        switch (conv) {
            case 'd':
            case 'i':
                // Every integer goes through long long, so the 64-bit value prints whole whatever
                // its source type.
                std::snprintf(buf, sizeof buf, (directive + "lld").c_str(),
                              static_cast<long long>(a->asSigned()));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                // Reuses conv after "ll", so %x becomes "%llx".
                std::snprintf(buf, sizeof buf, (directive + "ll" + static_cast<char>(conv)).c_str(),
                              static_cast<unsigned long long>(a->asUnsigned()));
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                std::snprintf(buf, sizeof buf, (directive + static_cast<char>(conv)).c_str(),
                              a->asDouble());
                break;
            // Only 'p' reaches here. It prints 16 upper-case hex digits and ignores flags, width
            // and precision.
            default:
                std::snprintf(buf, sizeof buf, "%016llX",
                              static_cast<unsigned long long>(a->asUnsigned()));
                break;
        }
        appendNarrow(out, buf);
    }
    // Trims what the last directive added past the cap.
    if (out.size() > kFormatLimit)
        out.resize(kFormatLimit);
    return out;
}

// Only these two character types exist. Format.h declares them extern, so callers link to these.
template std::string formatText<char>(const char*, std::initializer_list<FormatArg>);
template std::u16string formatText<char16_t>(const char16_t*, std::initializer_list<FormatArg>);
