#pragma once

#include <cstdint>
#include <string>

#include "kernel/String.h"

// A base address as the downloader reads it: "[scheme://][user@]host[:port][/path]".
// Owners configure bare addresses ("patch.example.com/game", "127.0.0.1:18080/game") as
// well as full ones ("https://cdn.example.com/game/").
class Url {
public:
    // Never fails: what cannot be read stays empty (no host) or 0 (no port).
    explicit Url(const std::string& utf8Address);

    // The scheme in lower case; "http" when the address names none.
    const std::string& scheme() const { return m_scheme; }
    bool hasScheme() const { return m_hasScheme; }
    // The host name or address; an IPv6 address without its brackets.
    const std::string& host() const { return m_host; }
    // The port the address names; 0 when it names none or an invalid one.
    uint16_t explicitPort() const { return m_port; }
    // The port a connection goes to: the named one, else 443 for https, else 80.
    uint16_t port() const;

    // The address ready for paths to be appended: "http://" in front unless it names a
    // scheme, "/" at the end.
    static String prepareBase(const String& address);
    // Percent-encodes what would break or cut a request address: blanks, "#", controls,
    // non-ASCII bytes and the other characters an address may not hold, keeping
    // ":/?&=" and the like. keepEscapes leaves "%" alone (an operator's base address may
    // hold escapes); a path's "%" is a file name's own and is encoded.
    static std::string encode(const std::string& utf8, bool keepEscapes);

private:
    std::string m_scheme = "http";
    bool m_hasScheme = false;
    std::string m_host;
    uint16_t m_port = 0;
};
