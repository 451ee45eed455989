/*
 * Parses base addresses into scheme, host and port by hand, never failing on malformed input, and
 * builds request addresses: prepareBase completes a configured base and encode percent-escapes
 * text placed in it.
 */
#include "net/Url.h"

#include <algorithm>
#include <cctype>

namespace {

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Characters that stand as they are in a request address (RFC 3986 unreserved, sub-delims
// and the separators ":@/?").
bool keepsAsIs(char c) {
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/':
        case '?':
            return true;
        default:
            return false;
    }
}

// "65535" and below, digits only; 0 otherwise.
uint16_t parsePort(const std::string& text) {
    // At most five digits keeps stoul from throwing; values from 65536 to 99999 are still rejected
    // below.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    unsigned long value = std::stoul(text);
    return value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

Url::Url(const std::string& address) {
    size_t rest = 0;
    size_t mark = address.find("://");
    if (mark != std::string::npos && mark > 0 &&
        std::isalpha(static_cast<unsigned char>(address[0])) &&
        std::all_of(address.begin(), address.begin() + mark, isSchemeChar)) {
        m_hasScheme = true;
        m_scheme = address.substr(0, mark);
        std::transform(m_scheme.begin(), m_scheme.end(), m_scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        rest = mark + 3;
    }
    size_t end = address.find_first_of("/?#", rest);
    // Without "/", "?" or "#" the authority runs to the end, as substr takes npos as the rest of
    // the text.
    std::string authority = address.substr(rest, end == std::string::npos ? end : end - rest);
    // The last "@" ends any user part, which is dropped.
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        // An unclosed bracket leaves the host empty and the port 0.
        if (close == std::string::npos)
            return;
        m_host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            m_port = parsePort(authority.substr(close + 2));
        return;
    }
    size_t colon = authority.rfind(':');
    m_host = authority.substr(0, colon);
    if (colon != std::string::npos)
        m_port = parsePort(authority.substr(colon + 1));
}

uint16_t Url::port() const {
    if (m_port != 0)
        return m_port;
    return m_scheme == "https" ? 443 : 80;
}

String Url::prepareBase(const String& address) {
    // Whether the address names a scheme is decided by the same parsing as the constructor.
    String base = Url(address.toUtf8()).hasScheme() ? address : u"http://" + address;
    if (!base.endsWith(u"/"))
        base += u'/';
    return base;
}

std::string Url::encode(const std::string& utf8, bool keepEscapes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (keepsAsIs(c) || (keepEscapes && c == '%')) {
            out += c;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(c);
        out += '%';
        // Every other byte becomes two upper-case hex digits, e.g. a space becomes "%20".
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}
