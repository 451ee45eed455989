/*
 * Decides where the server list comes from: an override in the environment when it names at least
 * one source, otherwise the two build-time sources; PathOf joins a source's directory with a file
 * name.
 */
#include "launcher/update/ServerListSource.h"

#include <cstdlib>

#include "kernel/Log.h"

namespace {

// The deployment's sources, set through the CMake cache.
const ServerListSource kBuiltIn[] = {
    {VELKA2_SERVERLIST_BASE0, VELKA2_SERVERLIST_DIR0},
    {VELKA2_SERVERLIST_BASE1, VELKA2_SERVERLIST_DIR1},
};

}  // namespace

String ServerListSource::PathOf(const String& name) const {
    // Slashes are trimmed from both ends of dir, so "/lists/" and "lists" both give "lists/name",
    // and a dir of only slashes gives the bare name.
    size_t first = 0, end = dir.size();
    while (first < end && dir[first] == u'/') ++first;
    while (end > first && dir[end - 1] == u'/') --end;
    if (first == end)
        return name;
    return dir.substr(first, end - first) + u"/" + name;
}

std::vector<ServerListSource> ServerListSource::Parse(const String& text) {
    std::vector<ServerListSource> sources;
    // Each entry splits at its first comma; an entry without one gets an empty dir, and one whose
    // base is empty after trimming is dropped.
    for (const String& entry : text.split(u';')) {
        size_t comma = entry.find(u',');
        ServerListSource source;
        source.base = entry.substr(0, comma).trim();
        if (comma != String::npos)
            source.dir = entry.substr(comma + 1).trim();
        if (!source.base.empty())
            sources.push_back(source);
    }
    return sources;
}

std::vector<ServerListSource> ServerListSource::Load() {
    if (const char* text = std::getenv("VELKA2_SERVERLIST_SOURCES")) {
        std::vector<ServerListSource> sources = Parse(String::fromUtf8(text));
        // An override that names nothing is logged and falls back to the built-in sources, so Load
        // never returns empty.
        if (!sources.empty())
            return sources;
        LogErrorA("VELKA2_SERVERLIST_SOURCES names no source, using the built-in ones");
    }
    return {std::begin(kBuiltIn), std::end(kBuiltIn)};
}
