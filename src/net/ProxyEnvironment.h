#pragma once

#include "net/Url.h"

// The proxy that libcurl takes from the environment when no proxy option is set, read
// by libcurl's rules: "<scheme>_proxy" (for http only the lower-case name), then
// "all_proxy" / "ALL_PROXY", unless "no_proxy" / "NO_PROXY" names the host ("*" for all,
// a name matching itself and its subdomains).
class ProxyEnvironment {
public:
    // True when a request for url would go through a proxy.
    static bool appliesTo(const Url& url);

private:
    static bool excluded(const std::string& host);
};
