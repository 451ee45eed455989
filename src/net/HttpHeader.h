#pragma once

#include <cstdint>
#include <string_view>

// Small readers of HTTP header lines, shared by the downloader and the multipart reader.
class HttpHeader {
public:
    // The value of a header line ("Name: value", line end allowed) when its name is
    // `name` (lower case; the line's case is ignored), else empty.
    static std::string_view value(std::string_view line, std::string_view name);
    // A decimal number and nothing else.
    static bool parseNumber(std::string_view text, uint64_t& out);
    // "bytes first-last/total" (total may be "*").
    static bool parseContentRange(std::string_view value, uint64_t& first, uint64_t& last);
};
