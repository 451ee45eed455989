/*
 * Builds, parses, prints and checks pack manifests. build hashes each record's bytes in 64 KiB
 * pieces read from the pack. parse accepts only the exact layout that text prints. describes
 * compares a pack's directory with the stored entries, and checkRecord compares one record's
 * bytes. Entries sit in a map keyed by hash, so text always prints them in increasing hash order,
 * the order parse demands.
 */
#include "pack/PackManifest.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "kernel/Stream.h"
#include "pack/PackFormat.h"
#include "pack/xPack.h"

namespace {

constexpr std::string_view kHeaderLine = "velka2 manifest 2";
constexpr uint32_t kPiece = 64 * 1024;

// Fails on an empty field, on any character left unparsed, and on a value out of range for T. For
// example, "0x1f" stops at 'x' and is refused.
template <typename T>
bool parseNumber(std::string_view field, int base, T& value) {
    if (field.empty())
        return false;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    return ec == std::errc() && end == field.data() + field.size();
}

// Splits at every single space and keeps empty fields; the "<=" yields a final empty field after a
// trailing space. So "a  b" gives three fields and "a b " gives three, and parseLine's count of
// five refuses both.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t space = line.find(' ', start);
        if (space == std::string_view::npos)
            space = line.size();
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return fields;
}

bool parseLine(std::string_view line, PackManifest::Entry& entry) {
    std::vector<std::string_view> f = splitFields(line);
    unsigned type = 0;
    // Hash and crc must be exactly eight hex digits; size and type are decimal.
    if (f.size() != 5 || f[0].size() != 8 || f[1].size() != 8 ||
        !parseNumber(f[0], 16, entry.index.hash) || !parseNumber(f[1], 16, entry.index.crc) ||
        !parseNumber(f[2], 10, entry.index.size) || !parseNumber(f[3], 10, type) ||
        !StrongHash::fromHex(f[4], entry.digest)) {
        return false;
    }
    if (type != pack::kTypeCompressed && type != pack::kTypeStored && type != pack::kTypeEmpty)
        return false;
    entry.index.type = static_cast<uint8_t>(type);
    // A record holds at least its nine-byte sub-head, so a smaller size is refused.
    return entry.index.size >= pack::kSubHeadSize;
}

}  // namespace

bool PackManifest::build(xPack& pack, PackManifest& out) {
    out.m_entries.clear();
    bool ok = true;
    std::vector<uint8_t> buffer(kPiece);
    pack.forEachIndex([&](const xFileIndex& fi) {
        StrongHash hash;
        // Each read takes at most kPiece bytes: a 150000-byte record is read as 65536, 65536 and
        // 18928. After one failed read, ok stays false, so no further record is read and the map
        // is emptied at the end.
        for (uint32_t done = 0; ok && done < fi.size;) {
            uint32_t n = std::min(kPiece, fi.size - done);
            ok = pack.read(buffer.data(), fi.recordPos() + done, n);
            hash.update(buffer.data(), n);
            done += n;
        }
        // A hash that appears twice in the directory keeps the entry hashed last.
        out.m_entries[fi.hash] = Entry{fi, hash.finish()};
    });
    if (!ok)
        out.m_entries.clear();
    return ok;
}

bool PackManifest::parse(std::string_view text, PackManifest& out) {
    out.m_entries.clear();
    // The header must be followed by LF; text that is only the header line gives an empty
    // substring and is refused.
    if (text.size() > kMaxTextSize || !text.starts_with(kHeaderLine) ||
        text.substr(kHeaderLine.size(), 1) != "\n") {
        return false;
    }
    text.remove_prefix(kHeaderLine.size() + 1);
    bool first = true;
    uint32_t previous = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // A last line without LF is refused, as is a line after kMaxIndexCount entries have been
        // stored.
        if (end == std::string_view::npos || out.m_entries.size() == pack::kMaxIndexCount) {
            out.m_entries.clear();
            return false;
        }
        Entry entry;
        // Hashes must rise strictly, which also refuses duplicates.
        if (!parseLine(text.substr(0, end), entry) || (!first && entry.index.hash <= previous)) {
            out.m_entries.clear();
            return false;
        }
        first = false;
        previous = entry.index.hash;
        out.m_entries.emplace(entry.index.hash, entry);
        text.remove_prefix(end + 1);
    }
    return true;
}

std::string PackManifest::text() const {
    std::string out(kHeaderLine);
    out += '\n';
    char line[128];
    for (const auto& [hash, entry] : m_entries) {
        const xFileIndex& fi = entry.index;
        // The widest prefix printed here is 8 + 8 + 10 + 3 digits plus four spaces, far within the
        // buffer. The hex digits are lower case, which base-16 from_chars reads back.
        int n = std::snprintf(line, sizeof line, "%08x %08x %u %u ", fi.hash, fi.crc, fi.size,
                              static_cast<unsigned>(fi.type));
        out.append(line, static_cast<size_t>(n));
        out += StrongHash::toHex(entry.digest);
        out += '\n';
    }
    return out;
}

const PackManifest::Entry* PackManifest::find(uint32_t hash) const {
    auto it = m_entries.find(hash);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool PackManifest::describes(const xPack& pack) const {
    // The counts must match first. Then every directory entry must be listed with equal triple()
    // and type.
    if (pack.indexCount() != m_entries.size())
        return false;
    bool same = true;
    pack.forEachIndex([&](const xFileIndex& fi) {
        const Entry* entry = find(fi.hash);
        same =
            same && entry && entry->index.triple() == fi.triple() && entry->index.type == fi.type;
    });
    return same;
}

bool PackManifest::checkRecord(const xFileIndex& fi, Stream& record) const {
    const Entry* entry = find(fi.hash);
    if (!entry || entry->index.triple() != fi.triple() || entry->index.type != fi.type ||
        record.size() != fi.size || !record.seek(0)) {
        return false;
    }
    // A record held in one block is hashed in place.
    if (const void* data = record.getData())
        return StrongHash::of(data, fi.size) == entry->digest;
    StrongHash hash;
    std::vector<uint8_t> buffer(kPiece);
    // Any short or failed read refuses the record.
    for (uint32_t done = 0; done < fi.size;) {
        uint32_t n = std::min(kPiece, fi.size - done);
        uint32_t got = 0;
        if (!record.read(buffer.data(), n, &got) || got != n)
            return false;
        hash.update(buffer.data(), n);
        done += n;
    }
    return hash.finish() == entry->digest;
}
