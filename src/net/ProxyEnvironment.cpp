/*
 * Predicts whether libcurl would route a URL through a proxy by reading the same environment
 * variables. appliesTo checks the exclusion list first, then the scheme's variable, then
 * all_proxy; only non-empty values count.
 */
#include "net/ProxyEnvironment.h"

#include <algorithm>
#include <cctype>

#include "platform/System.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A variable that is set and not empty (libcurl ignores empty ones).
bool environment(const std::string& name, std::string& value) {
    return platform::system().environment(name, value) && !value.empty();
}

}  // namespace

bool ProxyEnvironment::appliesTo(const Url& url) {
    if (excluded(lower(url.host())))
        return false;
    std::string value;
    // For https this reads "https_proxy" and then "HTTPS_PROXY"; for http only "http_proxy".
    std::string name = url.scheme() + "_proxy";
    // libcurl leaves HTTP_PROXY alone: in a CGI program it could be set by a request header.
    if (environment(name, value) || (url.scheme() != "http" && environment(upper(name), value)))
        return true;
    return environment("all_proxy", value) || environment("ALL_PROXY", value);
}

bool ProxyEnvironment::excluded(const std::string& host) {
    std::string list;
    if (!environment("no_proxy", list) && !environment("NO_PROXY", list))
        return false;
    // "*" excludes every host only when it is the whole list.
    if (list == "*")
        return true;
    std::string name = host;
    // A trailing dot on the host is ignored, so "host." matches the entry "host".
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    size_t pos = 0;
    while (pos < list.size()) {
        // Entries are split at commas, blanks and tabs; a run of separators gives empty entries,
        // which are skipped below.
        size_t end = list.find_first_of(", \t", pos);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = lower(list.substr(pos, end - pos));
        pos = end + 1;
        if (!entry.empty() && entry[0] == '.')
            entry.erase(0, 1);
        if (entry.empty())
            continue;
        if (name == entry)
            return true;
        // A suffix matches only at a dot: the entry "example.com" covers "cdn.example.com" but not
        // "badexample.com".
        if (name.size() > entry.size() && name.ends_with(entry) &&
            name[name.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}
