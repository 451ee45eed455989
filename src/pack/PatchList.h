#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/Stream.h"
#include "kernel/String.h"

// The patch file list ("velka2.flist") of a patch directory: every pack with its header
// checksum and size. Code page 936 XML, CRLF line ends:
//   <?xml version="1.0" encoding="GBK"?>
//   <files time="2024-01-02 10">
//     <file path="data\a.pak" code="0012abcd" size="278566"/>
//   </files>
// The writer (paktool flist, test fixtures) and the reader (the launcher) are both here.
class PatchList {
public:
    struct Entry {
        String path;        // relative to the installation
        uint32_t code = 0;  // the pack's header checksum
        uint64_t size = 0;  // the file's size on the patch server
    };

    String time;  // as written, "YYYY-MM-DD HH"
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
