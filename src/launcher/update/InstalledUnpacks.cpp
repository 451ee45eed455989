/*
 * Keeps the unpack record as tab-separated text lines beside the installation. Store rewrites the
 * record with one pack's lines replaced, Matches checks a pack's lines against its code and the
 * files on disk, and FileCount counts its file lines. All three read under one process-wide mutex,
 * and Store holds it through the rewrite, so readers in this process never see a half-merged
 * record.
 */
#include "launcher/update/InstalledUnpacks.h"

#include <mutex>

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/SafeName.h"
#include "kernel/WinStream.h"
#include "pack/Crc32.h"
#include "pack/PackFormat.h"

namespace {

constexpr char16_t kStateName[] = u"unpack.state";
std::mutex stateLock;
// The record stays small: a list of loose files, not their content.
constexpr uint64_t kMaxStateSize = 16 << 20;

std::vector<std::vector<String>> readLines(const String& path) {
    std::vector<std::vector<String>> lines;
    std::string text;
    // An unreadable or oversized record reads as no lines, so no pack counts as unpacked.
    if (!readSmallFile(path, kMaxStateSize, text))
        return lines;
    for (const String& line : String::fromUtf8(text).split(u'\n'))
        lines.push_back(line.split(u'\t'));
    return lines;
}

String hex(uint32_t value) {
    return String::format(u"%08x", value);
}

}  // namespace

uint32_t InstalledUnpacks::FileChecksum(const String& path) {
    WinStream file;
    if (!file.open(path, WinStream::kRead))
        return 0;
    // Computed over the whole stream from the pack format's start value, so it compares directly
    // with the checksums unpack packs give.
    return Crc32Stream(&file, 0xFFFFFFFF, pack::kCrcStart);
}

bool InstalledUnpacks::Matches(const String& installDir, const String& packPath, uint32_t code) {
    std::vector<std::vector<String>> lines;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        lines = readLines(installDir + kStateName);
    }
    bool recorded = false;
    for (const auto& fields : lines) {
        if (fields.empty() || fields[0] != packPath)
            continue;
        // Any line of the pack with another code fails; codes compare as text in the form hex
        // writes, e.g. 26 as "0000001a".
        if (fields.size() < 2 || fields[1] != hex(code))
            return false;
        // The two-field line marks the pack as recorded; file lines alone never make a match.
        if (fields.size() == 2) {
            recorded = true;
            continue;
        }
        // A name from the record is checked like one from the network before it is read.
        if (fields.size() != 4 || !checkSafeName(fields[2].view()).ok())
            return false;
        String local = fields[2];
        local.replace(u'/', u'\\');
        // An unreadable file reads as checksum 0, so it fails unless 0 was recorded.
        if (FileChecksum(installDir + local) != fields[3].toUInt(16))
            return false;
    }
    if (recorded)
        LogInfoW(u"%s is unpacked from %s already", packPath, hex(code));
    return recorded;
}

uint32_t InstalledUnpacks::FileCount(const String& installDir, const String& packPath) {
    std::vector<std::vector<String>> lines;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        lines = readLines(installDir + kStateName);
    }
    uint32_t count = 0;
    // Only four-field file lines of the pack count, one each; the pack's own line does not.
    for (const auto& fields : lines) count += fields.size() == 4 && fields[0] == packPath;
    return count;
}

void InstalledUnpacks::Store(const String& installDir, const String& packPath, uint32_t code,
                             const Files& files) {
    std::lock_guard<std::mutex> guard(stateLock);
    String path = installDir + kStateName;
    std::string text;
    for (const auto& fields : readLines(path)) {
        // Every line of this pack is dropped and the others kept in order, so the lines written
        // below replace all the pack's old ones.
        if (fields.empty() || fields[0] == packPath)
            continue;
        String line;
        for (size_t i = 0; i < fields.size(); ++i) line += (i ? u"\t" : u"") + fields[i];
        text += line.toUtf8() + "\n";
    }
    text += (packPath + u"\t" + hex(code)).toUtf8() + "\n";
    for (const auto& [name, crc] : files) {
        if (name.view().find_first_of(u"\t\r\n") != std::u16string_view::npos)
            return;  // such a name cannot be recorded: the pack is read again next time
        text += (packPath + u"\t" + hex(code) + u"\t" + name + u"\t" + hex(crc)).toUtf8() + "\n";
    }
    if (Status written = writeFileReplacing(path, text, u".part"); !written.ok())
        LogErrorW(u"%s not written: %s", path, written.message());
}
