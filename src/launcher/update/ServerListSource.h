#pragma once

#include <vector>

#include "kernel/String.h"

// Where the server list is fetched from: a base address (a host, optionally with a port and
// a folder) and a directory below it. Two are fixed at build time; the environment variable
// VELKA2_SERVERLIST_SOURCES="base0,dir0;base1,dir1" replaces them for tests and staging.
struct ServerListSource {
    String base;
    String dir;

    // The request path of a file in the directory ("dir/name"; "name" without a directory).
    String PathOf(const String& name) const;

    // The sources in the order of their index; never empty.
    static std::vector<ServerListSource> Load();
    // The sources described by an override text; empty when it names none.
    static std::vector<ServerListSource> Parse(const String& text);
};
