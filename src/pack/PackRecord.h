#pragma once

#include <string>
#include <string_view>

#include "kernel/Status.h"
#include "kernel/String.h"
#include "pack/xFileIndex.h"

// A complete entry record (sub-head, name, payload) made from a name and a content, with the
// directory entry that describes it, ready for xOutPack::addFileData.
struct PackRecord {
    // How the entry's crc is made.
    enum class Crc {
        Payload,  // the stored bytes: the rule of data packs
        Content,  // the content: the rule of "unpack" packs, comparable with a loose file
    };

    xFileIndex index;   // hash, crc, size and type; offset 0
    std::string bytes;  // the record

    // The name in code page 936; false when a character has no code there or the name is
    // longer than 255 bytes.
    static bool ansiName(const String& name, std::string& out);
    // Compresses with zlib when compress is set and that makes the payload smaller; an empty
    // content becomes an empty entry (crc 0, or the checksum of nothing under Crc::Content).
    // InvalidArgument for a name that ansiName refuses, TooLarge for a content above 1 GiB.
    static Status make(const String& name, std::string_view content, bool compress, Crc crcRule,
                       PackRecord& out);
};
