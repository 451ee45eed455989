#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/String.h"

class xInPack;

// The names of a pack's entries, from its name.list entry: hash to name.
class xNameFile {
public:
    struct NamePair {
        uint32_t hash = 0;
        uint32_t offset = 0;  // in the names area
        uint32_t length = 0;
    };

    // Reads the pack's name.list. A list that is missing or damaged leaves the map empty and
    // writes one log line; pairs whose name lies outside the names area are skipped.
    bool init(xInPack& pack);
    // Assigns the name when the hash is known; leaves out unchanged otherwise.
    bool getName(uint32_t hash, String& out) const;
    const std::unordered_map<uint32_t, String>& names() const { return m_names; }

    // The content of a name.list entry for (hash, name in code page 936) pairs, in that order.
    static std::string encode(const std::vector<std::pair<uint32_t, std::string>>& names);

private:
    std::unordered_map<uint32_t, String> m_names;
};
