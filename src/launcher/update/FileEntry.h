#pragma once

#include <cstdint>
#include <optional>

#include "kernel/String.h"
#include "kernel/StrongHash.h"

// One file of the patch file list.
struct FileEntry {
    String path;        // lower case, "\" separators, relative to the installation
    uint32_t code = 0;  // the expected header checksum of the pack
    uint32_t size = 0;  // the file's size on the patch server
    // The hash of the pack's manifest of strong record hashes; lists without one have none.
    std::optional<StrongHash::Digest> manifest;
};
