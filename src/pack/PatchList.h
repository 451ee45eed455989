#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/Stream.h"
#include "kernel/String.h"
#include "kernel/StrongHash.h"

// The patch file list ("velka2.flist") of a patch directory: every pack with its header
// checksum and size. Code page 936 XML, CRLF line ends:
//   <?xml version="1.0" encoding="GBK"?>
//   <files time="2024-01-02 10" serial="1733990400">
//     <file path="data\a.pak" code="0012abcd" size="278566" manifest="<64 hex digits>"/>
//   </files>
// serial and manifest are for launchers that check signed lists; others ignore them.
// The writer (paktool flist, test fixtures) and the reader (the launcher) are both here.
class PatchList {
public:
    struct Entry {
        String path;        // relative to the installation
        uint32_t code = 0;  // the pack's header checksum
        uint64_t size = 0;  // the file's size on the patch server
        // The hash of the pack's manifest of strong record hashes; none in older lists.
        std::optional<StrongHash::Digest> manifest;
    };

    // Far above any real list (about 130 bytes a pack); a server that sends more is not
    // trusted with the memory.
    static constexpr size_t kMaxTextSize = 16u << 20;

    String time;          // as written, "YYYY-MM-DD HH"
    uint32_t serial = 0;  // grows with every published list; 0 when not written
    std::vector<Entry> entries;

    // The published text.
    std::string encode() const;
    // Reads a published list. Paths come back lower case with "\" separators (a "/" reads
    // as "\"). False, leaving the list empty, when the text is not a <files> document (a
    // portal's sign-in page, a CDN's error page).
    bool decode(Stream& text);
    // The time as a number for comparisons: its digits without "-", " " and ":".
    int32_t timeNumber() const;
};
