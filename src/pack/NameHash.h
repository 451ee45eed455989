#pragma once

#include <cstdint>
#include <string_view>

namespace pack {

// 32-bit FNV-1a over the name's UTF-16LE bytes, exactly as given: no case folding, no change
// of separators. The hash is an entry's identity inside a pack. Pass String::view().
constexpr uint32_t nameHash(std::u16string_view name) {
    uint32_t h = 0x811C9DC5;
    for (char16_t unit : name) {
        h = (h ^ (unit & 0xFF)) * 0x01000193;
        h = (h ^ (unit >> 8)) * 0x01000193;
    }
    return h;
}

// The two entries the pack layer knows by name.
inline constexpr uint32_t kNameListHash = nameHash(u"name.list");
inline constexpr uint32_t kRemoveListHash = nameHash(u"remove.list");
inline constexpr char16_t kNameListName[] = u"name.list";

}  // namespace pack
