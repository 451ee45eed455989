/*
 * Parses single header lines and byte-range values over string_view without copying; the views
 * returned point into the caller's text.
 */
#include "net/HttpHeader.h"

#include <cctype>
#include <charconv>

std::string_view HttpHeader::value(std::string_view line, std::string_view name) {
    // The colon must follow the name at once, so "content-range-x:" does not match
    // "content-range"; only the line is lowered, so name must already be lower case.
    if (line.size() <= name.size() || line[name.size()] != ':')
        return {};
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return {};
    }
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.remove_suffix(1);
    return value;
}

bool HttpHeader::parseNumber(std::string_view text, uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars takes no sign or blank and reports a value beyond 64 bits as an error, so such
    // text fails.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool HttpHeader::parseContentRange(std::string_view value, uint64_t& first, uint64_t& last) {
    constexpr std::string_view kUnit = "bytes ";
    if (!value.starts_with(kUnit))
        return false;
    value.remove_prefix(kUnit.size());
    size_t dash = value.find('-');
    size_t slash = value.find('/');
    // The total after the slash is never read, so "*" passes; "bytes 0-99/1000" gives first 0,
    // last 99.
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return false;
    return parseNumber(value.substr(0, dash), first) &&
           parseNumber(value.substr(dash + 1, slash - dash - 1), last) && first <= last;
}
