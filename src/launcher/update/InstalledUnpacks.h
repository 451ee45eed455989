#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/String.h"

// What the last updates unpacked, kept in "unpack.state" beside the configuration: for each
// unpack pack, the list code it was unpacked from and the files it put in place with their
// checksums. With it a start whose list still names the same code checks the files on disk
// and needs nothing from the server. Any thread may call; the file is replaced in one rename.
//
// One line per pack and one per file, tab-separated, UTF-8:
//     <pack path> <code>
//     <pack path> <code> <file below the installation> <checksum>
class InstalledUnpacks {
public:
    // Names as the pack's name.list gives them, with their content checksums.
    using Files = std::vector<std::pair<String, uint32_t>>;

    // Whether the pack was last unpacked from this code and every file it put in place is
    // still there with its checksum.
    // installDir: the installation folder with its closing separator.
    static bool Matches(const String& installDir, const String& packPath, uint32_t code);
    // The files the record holds for the pack, whatever code they came from; 0 when none.
    static uint32_t FileCount(const String& installDir, const String& packPath);
    // Records that the pack's files are in place as unpacked from code.
    static void Store(const String& installDir, const String& packPath, uint32_t code,
                      const Files& files);
    // The checksum of a whole file's content, as unpack packs give it; 0 when unreadable.
    static uint32_t FileChecksum(const String& path);
};
