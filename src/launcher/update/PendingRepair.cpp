/*
 * Carries a repair's damaged entries across a restart in a text file. Store writes each pack key
 * with the hash, crc and size of its damaged entries; Load parses the file back into a
 * DamagedPackSet and deletes it; Discard removes a file no restart will read. Load checks every
 * line before adding any, so the set receives all entries or none.
 */
#include "launcher/update/PendingRepair.h"

#include <charconv>
#include <string>
#include <vector>

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/SafeName.h"
#include "launcher/update/DamagedPackSet.h"

namespace {

constexpr char16_t kFileName[] = u"repair.pending";
// A few lines per damaged entry; anything larger is not a file this program wrote.
constexpr uint64_t kMaxSize = 4 << 20;

// Hex without a prefix, the form parseHex reads back.
std::string hex(uint32_t value) {
    return String::format(u"%x", value).toUtf8();
}

// 1 to 8 hex digits and nothing else.
bool parseHex(std::string_view text, uint32_t& value) {
    // More than 8 digits cannot fit a uint32_t; from_chars must also consume the whole field, so
    // "1g" or an empty field fails.
    if (text.empty() || text.size() > 8)
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// Empty pieces are kept: "a\t\tb" gives three pieces, so an empty field changes nothing in the
// count, and a trailing separator gives an empty last piece.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        // With npos, substr takes the rest of the text.
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

}  // namespace

String PendingRepair::PathIn(const String& installDir) {
    return installDir + kFileName;
}

Status PendingRepair::Store(const String& installDir, const DamagedPackSet& damaged) {
    std::string text;
    for (const String& pack : damaged.Packs()) {
        for (const IndexTriple& entry : damaged.Entries(pack)) {
            text += pack.toUtf8() + "\t" + hex(entry.hash) + "\t" + hex(entry.crc) + "\t" +
                    hex(entry.size) + "\n";
        }
    }
    return writeFileReplacing(PathIn(installDir), text, u".part");
}

void PendingRepair::Load(const String& installDir, DamagedPackSet& damaged) {
    const String path = PathIn(installDir);
    // No file means no pending repair, and nothing is logged.
    if (!fileExists(path))
        return;
    std::string text;
    bool read = readSmallFile(path, kMaxSize, text);
    // Deleted before parsing, so an unreadable or malformed file is ignored once and not met again
    // on the next start.
    deleteFile(path);
    if (!read) {
        LogErrorW(u"%s ignored: unreadable or too large", path);
        return;
    }
    std::vector<std::pair<String, IndexTriple>> entries;
    // Counted before empty lines are skipped, so the logged number is the file's own line number.
    size_t number = 0;
    for (std::string_view line : splitKeepingEmpty(text, '\n')) {
        ++number;
        // The final newline leaves an empty last piece, skipped here.
        if (line.empty())
            continue;
        std::vector<std::string_view> fields = splitKeepingEmpty(line, '\t');
        IndexTriple entry;
        // The pack names a path below the installation: it is checked like one from the
        // network, and must already be in the form the damaged set keys it by.
        bool sound = fields.size() == 4 && parseHex(fields[1], entry.hash) &&
                     parseHex(fields[2], entry.crc) && parseHex(fields[3], entry.size);
        String pack = sound ? String::fromUtf8(fields[0]) : String();
        sound = sound && isSafeName(pack) && DamagedPackSet::KeyFor(pack) == pack;
        if (!sound) {
            LogErrorW(u"%s ignored: line %d is malformed", path, static_cast<int>(number));
            // Returning here adds nothing from earlier lines: they were only collected in entries.
            return;
        }
        entries.emplace_back(pack, entry);
    }
    for (const auto& [pack, entry] : entries) damaged.Add(pack, entry);
    LogInfoW(u"%s: %d damaged entries to fetch again", path, static_cast<int>(entries.size()));
}

void PendingRepair::Discard(const String& installDir) {
    const String path = PathIn(installDir);
    // A missing file is passed over silently; only an actual removal is logged.
    if (fileExists(path)) {
        LogInfoW(u"%s removed: no restart reads it", path);
        deleteFile(path);
    }
}
