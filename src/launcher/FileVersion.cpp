/*
 * Reads one string from the version resource of a PE file. PeFile checks the headers, reads the
 * section table, walks the three-level resource directory to the version data and copies it into a
 * blob. parseNode and findChild then walk the blob's node tree: first from the root through
 * VarFileInfo to Translation, then through StringFileInfo to the table named after the first
 * translation, and finally to the key.
 */
#include "launcher/FileVersion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/FileSystem.h"
#include "kernel/Stream.h"

namespace {

constexpr uint32_t kVersionResourceType = 16;
// In a resource directory entry, this bit marks an offset to a subdirectory rather than to a data
// entry.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
// Version resources are a few KiB; anything larger is not one.
constexpr uint32_t kMaxVersionSize = 64 * 1024;
constexpr uint16_t kMaxSections = 96;

uint16_t u16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t u32At(const uint8_t* p) {
    return u16At(p) | static_cast<uint32_t>(u16At(p + 2)) << 16;
}

// The version resource of a PE file, found through the resource directory: type 16, then
// the first name and the first language. Every offset is checked against the file.
class PeFile {
public:
    explicit PeFile(Stream& stream) : m_stream(stream), m_size(stream.size()) {}

    bool versionResource(std::vector<uint8_t>& out) {
        uint16_t magic = 0;
        uint32_t peAt = 0;
        // The DOS header starts with its signature word and holds the PE header's file offset at
        // 0x3C.
        if (!u16(0, magic) || magic != 0x5A4D || !u32(0x3C, peAt))
            return false;
        uint32_t signature = 0;
        uint16_t sectionCount = 0, optionalSize = 0;
        // The PE signature is followed by the file header, whose section count is at +6 and
        // optional-header size at +20.
        if (!u32(peAt, signature) || signature != 0x00004550 || !u16(peAt + 6, sectionCount) ||
            !u16(peAt + 20, optionalSize) || sectionCount > kMaxSections) {
            return false;
        }
        uint64_t optional = uint64_t{peAt} + 24;
        uint16_t kind = 0;
        if (!u16(optional, kind) || (kind != 0x10b && kind != 0x20b))
            return false;
        // The data directory count sits at 92 in a 32-bit (0x10b) optional header and at 108 in a
        // 64-bit (0x20b) one.
        uint64_t dirCountAt = optional + (kind == 0x20b ? 108 : 92);
        uint32_t dirCount = 0, resourceRva = 0;
        // Directories are 8 bytes each after the count, so the resource directory, the third, has
        // its address at +16; fewer than three means there is none.
        if (!u32(dirCountAt, dirCount) || dirCount < 3 || !u32(dirCountAt + 4 + 16, resourceRva))
            return false;
        // Section headers follow the optional header, 40 bytes each, with virtual size, address,
        // raw size and raw offset at 8, 12, 16 and 20.
        uint64_t sectionAt = optional + optionalSize;
        for (uint16_t i = 0; i < sectionCount; ++i, sectionAt += 40) {
            Section s;
            if (!u32(sectionAt + 8, s.virtualSize) || !u32(sectionAt + 12, s.address) ||
                !u32(sectionAt + 16, s.rawSize) || !u32(sectionAt + 20, s.rawOffset)) {
                return false;
            }
            m_sections.push_back(s);
        }

        uint64_t base = 0;
        if (resourceRva == 0 || !locate(resourceRva, base))
            return false;
        uint32_t entry = 0;
        // Three levels: the version type must lead to a subdirectory, its first name to another,
        // and that one's first language to a leaf data entry; all offsets are relative to the
        // root.
        if (!findEntry(base, base, true, &entry) || !(entry & kSubdirectoryBit) ||
            !findEntry(base, base + (entry & ~kSubdirectoryBit), false, &entry) ||
            !(entry & kSubdirectoryBit) ||
            !findEntry(base, base + (entry & ~kSubdirectoryBit), false, &entry) ||
            (entry & kSubdirectoryBit)) {
            return false;
        }
        uint32_t dataRva = 0, dataSize = 0;
        uint64_t dataAt = 0;
        // The data entry holds the data's address as an RVA and its size; that address must also
        // fall inside a section.
        if (!u32(base + entry, dataRva) || !u32(base + entry + 4, dataSize) ||
            dataSize > kMaxVersionSize || !locate(dataRva, dataAt)) {
            return false;
        }
        out.resize(dataSize);
        return read(dataAt, out.data(), dataSize);
    }

private:
    struct Section {
        uint32_t virtualSize = 0, address = 0, rawSize = 0, rawOffset = 0;
    };

    bool read(uint64_t at, void* buf, uint32_t size) {
        uint32_t got = 0;
        // Checking at first and then comparing size with m_size - at avoids overflow in at + size.
        return at <= m_size && size <= m_size - at && m_stream.seek(at) &&
               m_stream.read(buf, size, &got) && got == size;
    }
    bool u16(uint64_t at, uint16_t& v) {
        uint8_t b[2];
        if (!read(at, b, 2))
            return false;
        v = u16At(b);
        return true;
    }
    bool u32(uint64_t at, uint32_t& v) {
        uint8_t b[4];
        if (!read(at, b, 4))
            return false;
        v = u32At(b);
        return true;
    }

    bool locate(uint32_t rva, uint64_t& at) {
        for (const Section& s : m_sections) {
            // Either size may be the larger; an address inside the span maps to the same distance
            // past the raw offset.
            uint32_t span = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.address && rva - s.address < span) {
                at = uint64_t{s.rawOffset} + (rva - s.address);
                return true;
            }
        }
        return false;
    }

    // In the resource directory at `dir`: the entry with the version type (byType), or the
    // first entry. *entry receives its offset word.
    bool findEntry(uint64_t base, uint64_t dir, bool byType, uint32_t* entry) {
        uint16_t named = 0, ids = 0;
        // Named and numeric entry counts sit at 12 and 14; entries of 8 bytes, name word then
        // offset word, start at 16.
        if (!u16(dir + 12, named) || !u16(dir + 14, ids))
            return false;
        uint32_t count = uint32_t{named} + ids;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = 0;
            if (!u32(dir + 16 + 8 * uint64_t{i}, name) || !u32(dir + 20 + 8 * uint64_t{i}, *entry))
                return false;
            // Without byType the first entry is taken; an empty directory gives false.
            if (!byType || name == kVersionResourceType)
                return true;
        }
        return false;
    }

    Stream& m_stream;
    uint64_t m_size;
    std::vector<Section> m_sections;
};

// One node of a version resource: length, value length, type (1: text), the key in
// UTF-16 with its zero, the value and the child nodes, each aligned to 4 bytes.
struct VersionNode {
    size_t end = 0;
    std::u16string key;
    size_t value = 0;
    size_t valueEnd = 0;
    size_t children = 0;
};

size_t align4(size_t at) {
    return (at + 3) & ~size_t{3};
}

bool parseNode(const std::vector<uint8_t>& blob, size_t at, size_t limit, VersionNode& node) {
    if (at + 6 > limit)
        return false;
    size_t length = u16At(&blob[at]);
    size_t valueLength = u16At(&blob[at + 2]);
    bool text = u16At(&blob[at + 4]) == 1;
    if (length < 6 || length > limit - at)
        return false;
    node.end = at + length;
    node.key.clear();
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > node.end)
            return false;
        char16_t unit = u16At(&blob[p]);
        if (unit == 0)
            break;
        node.key += unit;
    }
    // E.g. at 0 with a 15-unit key: key and zero end at 38 and the value starts at 40; a 52-byte
    // binary value ends at 92, where children start. Text lengths count UTF-16 units, hence the
    // doubling.
    node.value = std::min(align4(p + 2), node.end);
    node.valueEnd = std::min(node.value + (text ? 2 * valueLength : valueLength), node.end);
    node.children = std::min(align4(node.valueEnd), node.end);
    return true;
}

bool sameKey(const std::u16string& a, const String& b) {
    return String(a).toLower() == b.toLower();
}

bool findChild(const std::vector<uint8_t>& blob, const VersionNode& parent, const String& key,
               VersionNode& child) {
    // Siblings follow each other at the next 4-byte boundary; one malformed sibling ends the
    // search.
    for (size_t at = parent.children; at < parent.end; at = align4(child.end)) {
        if (!parseNode(blob, at, parent.end, child))
            return false;
        if (sameKey(child.key, key))
            return true;
    }
    return false;
}

}  // namespace

bool GetFileVersionString(const String& path, const String& key, String& out) {
    if (path.empty() || key.empty())
        return false;
    IFileSystem* fs = getFileSystem();
    Stream* stream = fs->openRead(path);
    if (!stream)
        return false;
    std::vector<uint8_t> blob;
    bool found = PeFile(*stream).versionResource(blob);
    fs->release(stream);

    VersionNode root, var, translation, strings, table, value;
    // The translation value needs at least one language and code page pair of two 16-bit words.
    if (!found || !parseNode(blob, 0, blob.size(), root) ||
        !findChild(blob, root, u"VarFileInfo", var) ||
        !findChild(blob, var, u"Translation", translation) ||
        translation.valueEnd - translation.value < 4 ||
        !findChild(blob, root, u"StringFileInfo", strings)) {
        return false;
    }
    // Each translation is a language and a code page; the table is named after both.
    String tableName = String::format(u"%04x%04x", u16At(&blob[translation.value]),
                                      u16At(&blob[translation.value + 2]));
    if (!findChild(blob, strings, tableName, table) || !findChild(blob, table, key, value))
        return false;
    std::u16string text;
    for (size_t p = value.value; p + 2 <= value.valueEnd; p += 2) {
        char16_t unit = u16At(&blob[p]);
        if (unit == 0)
            break;
        text += unit;
    }
    out = String(text);
    return true;
}
