/*
 * Carries out paktool's commands on packs, patch lists and signing keys: create, list, extract,
 * verify, add, remove, compact, flist, keygen and sign. Each command returns kOk or kBadInput;
 * most failures are told in one "paktool: " line through fail. Entries are built as PackRecord
 * bytes by addEntry and written through xWinOutPack, while commands that read a pack open it
 * through openPack, which also explains why a file would not open. Whenever a pack carries a
 * name.list, create, add and remove rewrite it from a hash-to-name map of the entries. Other
 * written files go out through writeFileReplacing with a ".tmp" name.
 */
#include "PakTool.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/MemoryStream.h"
#include "kernel/SafeName.h"
#include "kernel/SigningKey.h"
#include "kernel/StrongHash.h"
#include "kernel/WinStream.h"
#include "pack/NameHash.h"
#include "pack/PackCompaction.h"
#include "pack/PackFormat.h"
#include "pack/PackManifest.h"
#include "pack/PackRecord.h"
#include "pack/PatchList.h"
#include "pack/xNameFile.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"
#include "platform/Clock.h"
#include "platform/Files.h"

using namespace pack;

namespace {

// extract copies each entry through one buffer of this many bytes, 65536.
constexpr uint32_t kPiece = 64 * 1024;

// Always gives kBadInput, so a command can return its result directly.
int fail(const String& message) {
    std::cerr << "paktool: " << message.toUtf8() << '\n';
    return PakTool::kBadInput;
}

String quoted(const String& text) {
    return u"\"" + text + u"\"";
}

// dir with a closing separator of the kind it already uses.
String folder(const String& dir) {
    // An empty dir stays empty, so joining it with a name gives the name itself.
    if (dir.empty() || dir.back() == u'\\' || dir.back() == u'/')
        return dir;
    // A dir containing any "/" gets "/", otherwise "\"; e.g. "out/packs" becomes "out/packs/" and
    // "out\packs" becomes "out\packs\".
    return dir + (dir.contains(u"/") ? u"/" : u"\\");
}

bool readWholeFile(const String& path, std::string& out) {
    WinStream file;
    if (!file.open(path, WinStream::kRead))
        return false;
    uint64_t size = file.size();
    // Too large a file fails like an unreadable one, before anything is allocated; callers'
    // messages name both causes.
    if (size > kMaxContentSize)
        return false;
    out.assign(size, '\0');
    uint32_t got = 0;
    // An empty file succeeds without a read; otherwise a short read is a failure.
    return size == 0 || (file.read(out.data(), static_cast<uint32_t>(size), &got) && got == size);
}

Status addEntry(xOutPack& pack, const String& name, const std::string& content,
                const PakTool::EntryOptions& options) {
    PackRecord record;
    // The record is compressed unless options.store, and its CRC covers the content for unpack
    // packs and the stored payload otherwise; verify checks it the same way.
    Status made = PackRecord::make(
        name, content, !options.store,
        options.unpack ? PackRecord::Crc::Content : PackRecord::Crc::Payload, record);
    if (!made.ok())
        return made;
    MemoryStream src(record.bytes.data(), static_cast<uint32_t>(record.bytes.size()));
    return pack.addFileData(record.index, src);
}

Status storeNameList(xOutPack& pack, const std::map<uint32_t, String>& names,
                     const PakTool::EntryOptions& options) {
    std::vector<std::pair<uint32_t, std::string>> pairs;
    // The map yields the pairs in ascending hash order, with names converted to ANSI.
    for (const auto& [hash, name] : names) pairs.emplace_back(hash, name.toAnsi());
    // name.list is an ordinary entry, built with the same options as the files.
    return addEntry(pack, kNameListName, xNameFile::encode(pairs), options);
}

// Why a pack could not be opened or written.
Status packFailure(const xOutPack& pack) {
    Status status = pack.status();
    // When the pack itself reports no error, an I/O status naming its path is made so the caller
    // still has a reason.
    return status.ok() ? Status::IOError(u"cannot write " + quoted(pack.getPath())) : status;
}

String withoutClosingSeparator(String path) {
    // Trailing separators are stripped, but a one-character path such as "/" is kept.
    while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\'))
        path = path.substr(0, path.size() - 1);
    return path;
}

// The system's words for an error code.
String reason(int code) {
    return String::fromUtf8(platform::describe({platform::ErrorKind::Other, code}));
}

// Opens path as a pack for reading; false (with the message written) when it is not one.
bool openPack(xWinInPack& pack, const String& path) {
    // A missing file is reported as such rather than as "not a pack".
    if (!fileExists(path)) {
        fail(u"no file " + quoted(path));
        return false;
    }
    if (pack.open(path))
        return true;
    // Tell a file we may not read from one that is no pack.
    WinStream file;
    // The file is reopened plainly only to tell the cases apart: if it opens, its contents are not
    // a pack; otherwise a sharing violation or the system's error is named.
    if (file.open(path, WinStream::kRead))
        fail(quoted(path) + u" is not a pack");
    else if (file.sharingViolation())
        fail(quoted(path) +
             u" is held by another program (a running launcher?); try again "
             u"once it has ended");
    else
        fail(u"cannot read " + quoted(path) + u": " + reason(file.lastError().code));
    return false;
}

// Makes the folder a command writes into: only its last component, unless parents allows
// the whole missing chain (a typing error should not plant a tree of folders).
bool prepareFolder(const String& dir, bool parents) {
    // An empty dir means the current folder, so nothing has to be made.
    if (dir.empty() || directoryExists(dir))
        return true;
    const String trimmed = withoutClosingSeparator(dir);
    const String parent = directoryOf(trimmed);
    // Without parents only a missing parent fails: "a\b\c" with "a\b" present makes just "c",
    // while with "a\b" missing nothing is made.
    if (!parents && !parent.empty() && !directoryExists(parent)) {
        fail(u"no folder " + quoted(withoutClosingSeparator(parent)) +
             u" (--parents creates the missing folders)");
        return false;
    }
    platform::SysError err;
    if (!makeDirs(trimmed, true, &err)) {
        fail(u"cannot create the folder " + quoted(trimmed) + u": " + reason(err.code));
        return false;
    }
    return true;
}

String entryLabel(uint32_t hash, const String& name) {
    // An unnamed entry is shown as "#" and its hash in eight hex digits.
    return name.empty() ? String::format(u"#%08x", hash) : name;
}

String badNameMessage(const String& name) {
    return u"entry name " + quoted(name) +
           u" is longer than 255 bytes or not representable in code page 936";
}

bool restrictToOwner(const String& path) {
    std::error_code error;
    // replace sets exactly owner read and write, taking away every other permission.
    std::filesystem::permissions(
        platform::files().nativePath(path.toUtf8()),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, error);
    return !error;
}

std::string defaultListTime() {
    platform::LocalTime t;
    platform::clock().localTime(t);
    char text[32];
    // The default list time has year, month, day and hour, with no minutes.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d", t.year, t.month, t.day, t.hour);
    return text;
}

bool representable(const String& text) {
    // A character with no code in the ANSI code page changes in the round trip, so the comparison
    // fails.
    return String::fromAnsi(text.toAnsi()) == text;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    // weakly_canonical returns an empty path on error, so two failing paths would compare equal;
    // the error checks keep them from counting as one file.
    return std::filesystem::weakly_canonical(a, ea) == std::filesystem::weakly_canonical(b, eb) &&
           !ea && !eb;
}

}  // namespace

// The extension is compared in lower case, so "x.UNPACK" is an unpack pack too.
bool PakTool::isUnpackPack(const String& path) {
    return path.extension().toLower() == u"unpack";
}

int PakTool::create(const String& out, const String& dir, EntryOptions options) {
    if (!directoryExists(dir))
        return fail(u"no folder " + quoted(dir));
    if (!prepareFolder(directoryOf(out), options.parents))
        return kBadInput;
    options.unpack = options.unpack || isUnpackPack(out);
    std::vector<String> files;
    listFiles(folder(dir), String(), files, String(), false);
    // The pack may be written inside the folder: an older copy of it is not an entry.
    std::string outFile = platform::files().nativePath(out.toUtf8());
    std::erase_if(files, [&](const String& file) {
        return sameFile(platform::files().nativePath((folder(dir) + file).toUtf8()), outFile);
    });

    std::map<uint32_t, String> names;
    // Reserving name.list's hash first makes a file whose name hashes the same fail as a collision
    // below.
    if (!options.noNameList)
        names[kNameListHash] = kNameListName;
    for (const String& file : files) {
        std::string ansi;
        if (!PackRecord::ansiName(file, ansi))
            return fail(badNameMessage(file));
        // The pack finds entries by name hash alone, so two files with one hash cannot both be
        // stored.
        auto [it, added] = names.emplace(nameHash(file.view()), file);
        if (!added)
            return fail(u"entries " + quoted(it->second) + u" and " + quoted(file) +
                        u" have the same name hash");
    }
    // names holds name.list's slot when one is written, so it counts; with >= a pack holds at most
    // kMaxIndexCount - 1 entries, as the message says.
    if (names.size() >= kMaxIndexCount)
        return fail(String::format(u"%d files: a pack holds at most %d entries",
                                   static_cast<uint32_t>(files.size()), kMaxIndexCount - 1));

    // Set inside the lambda to the precise cause; when it stays empty the message falls back to
    // naming out.
    String problem;
    Status written = replaceThroughTemporary(out, out + u".tmp", [&](const String& temp) {
        xWinOutPack pack;
        if (!pack.open(temp)) {
            problem = u"cannot write " + quoted(temp);
            return packFailure(pack);
        }
        for (const String& file : files) {
            std::string content;
            if (!readWholeFile(folder(dir) + file, content)) {
                problem = u"cannot read " + quoted(file) + u" (or it is larger than 1 GiB)";
                return Status::IOError(problem);
            }
            if (Status added = addEntry(pack, file, content, options); !added.ok()) {
                problem = added.kind() == Status::Kind::TooLarge
                              ? u"the pack would pass 4 GiB at " + quoted(file)
                              : u"cannot write " + quoted(file) + u" into the pack";
                return added;
            }
        }
        // The reserved hash is dropped so the stored list maps only the files.
        names.erase(kNameListHash);
        if (!options.noNameList) {
            if (Status stored = storeNameList(pack, names, options); !stored.ok()) {
                problem = u"cannot store name.list";
                return stored;
            }
        }
        // A failed flush is reported here as a write failure of the temporary pack.
        if (!pack.flush()) {
            problem = u"cannot write " + quoted(temp);
            return packFailure(pack);
        }
        pack.close();
        return Status::OK();
    });
    if (!written.ok())
        return fail((problem.empty() ? u"cannot write " + quoted(out) : problem) + u": " +
                    written.toString());
    // Counted as verify and list count them: name.list is an entry too.
    const size_t entries = files.size() + (options.noNameList ? 0 : 1);
    std::cout << out.toUtf8() << ": " << entries << " entries\n";
    return kOk;
}

int PakTool::list(const String& pak, bool longForm) {
    xWinInPack pack;
    if (!openPack(pack, pak))
        return kBadInput;
    if (longForm)
        std::cout << "hash     crc      size       offset     type zipsize    unzipsize  name\n";
    pack.forEachIndex([&](const xFileIndex& fi) {
        SubHead head;
        String name;
        bool readable = pack.getFileName(fi.hash, head, name);
        // A damaged entry is still listed, by its hash.
        String label = readable ? entryLabel(fi.hash, name) : entryLabel(fi.hash, String());
        if (!readable)
            label += u" (damaged)";
        if (longForm)
            std::cout << String::format(u"%08x %08x %-10u %-10u %-4u %-10u %-10u ", fi.hash, fi.crc,
                                        fi.size, fi.offset, fi.type, head.zipSize, head.unzipSize)
                             .toUtf8();
        std::cout << label.toUtf8() << '\n';
    });
    return kOk;
}

int PakTool::extract(const String& pak, const String& dir, bool parents) {
    xWinInPack pack;
    if (!openPack(pack, pak))
        return kBadInput;
    // Every name is checked before anything is written.
    std::vector<std::pair<uint32_t, String>> entries;
    int damaged = 0;
    // Only the last unsafe name found is kept; one message is enough to refuse the run.
    std::optional<std::pair<String, Status>> unsafe;
    pack.forEachIndex([&](const xFileIndex& fi) {
        SubHead head;
        String name;
        // name.list is not extracted as a file.
        if (fi.hash == kNameListHash)
            return;
        if (!pack.getFileName(fi.hash, head, name)) {
            std::cerr << "paktool: damaged entry " << entryLabel(fi.hash, String()).toUtf8()
                      << '\n';
            ++damaged;
        } else if (Status safe = checkSafeName(name.view()); !safe.ok()) {
            unsafe.emplace(name, safe);
        } else {
            entries.emplace_back(fi.hash, name);
        }
    });
    // An unsafe name refuses the whole extraction before the target folder is made.
    if (unsafe)
        return fail(u"entry name " + quoted(unsafe->first) + u" would leave " + quoted(dir) +
                    u" (" + unsafe->second.message() + u")");
    if (!prepareFolder(dir, parents))
        return kBadInput;
    std::vector<char> buf(kPiece);
    size_t extracted = 0;
    for (const auto& [hash, name] : entries) {
        // A damaged entry is reported and skipped; a target that cannot be written ends the
        // run at once, since every later entry would fail the same way.
        const String target = folder(dir) + name;
        auto stream = pack.getStream(hash);
        if (!stream) {
            std::cerr << "paktool: damaged entry " << name.toUtf8() << '\n';
            ++damaged;
            continue;
        }
        platform::SysError err;
        if (!makeDirs(target, false, &err))
            return fail(u"cannot create a folder for " + quoted(target) + u": " + reason(err.code));
        WinStream file;
        if (!file.open(target, WinStream::kWrite))
            return fail(u"cannot write " + quoted(target) + u": " + reason(file.lastError().code));
        bool readable = true;
        // The loop ends when the size is used up or a read fails or returns nothing, which counts
        // as damage; e.g. a 150000-byte entry reads 65536, 65536, then 18928.
        for (uint64_t left = stream->size(); readable && left > 0;) {
            uint32_t got = 0;
            readable = stream->read(buf.data(), kPiece, &got) && got > 0;
            if (readable && !file.write(buf.data(), got))
                return fail(u"cannot write " + quoted(target) + u": " +
                            reason(file.lastError().code));
            left -= got;
        }
        if (readable) {
            ++extracted;
        } else {
            // The partly written file is closed and deleted so no truncated entry is left behind.
            file.close();
            deleteFile(target);
            std::cerr << "paktool: damaged entry " << name.toUtf8() << '\n';
            ++damaged;
        }
    }
    std::cout << extracted << " entries extracted to " << dir.toUtf8() << '\n';
    // Any damaged entry makes the exit status kBadInput even though the others were extracted.
    return damaged ? kBadInput : kOk;
}

int PakTool::verify(const String& pak, bool unpack) {
    xWinInPack pack;
    if (!openPack(pack, pak))
        return kBadInput;
    unpack = unpack || isUnpackPack(pak);
    // The directory check and the per-entry checks both run, so both kinds of damage are reported
    // in one pass.
    bool directoryOk = pack.checkAll();
    if (!directoryOk)
        std::cout << "directory check failed\n";
    uint32_t damaged = 0;
    pack.forEachIndex([&](const xFileIndex& fi) {
        String name;
        auto stream = pack.getStream(fi.hash, &name);
        // The CRC kind follows addEntry: content CRC for unpack packs, otherwise the stored
        // payload checked against fi.crc and fi.size.
        bool ok =
            stream && (unpack ? stream->contentCrc() == fi.crc : stream->checkCrc(fi.crc, fi.size));
        if (!ok) {
            std::cout << "damaged: " << entryLabel(fi.hash, name).toUtf8() << '\n';
            ++damaged;
        }
    });
    std::cout << pak.toUtf8() << ": " << pack.indexCount() << " entries, " << damaged
              << " damaged\n";
    return directoryOk && damaged == 0 ? kOk : kBadInput;
}

int PakTool::add(const String& pak, const String& file, const String& name, EntryOptions options) {
    options.unpack = options.unpack || isUnpackPack(pak);
    std::string ansi, content;
    // The name is checked before the file is read; an empty name is refused as well.
    if (!PackRecord::ansiName(name, ansi) || name.empty())
        return fail(badNameMessage(name));
    const uint32_t hash = nameHash(name.view());
    // name.list is kept in step by paktool, so it cannot be added by hand.
    if (hash == kNameListHash)
        return fail(u"name.list is written by paktool itself");
    if (!readWholeFile(file, content))
        return fail(u"cannot read " + quoted(file) + u" (or it is larger than 1 GiB)");
    std::map<uint32_t, String> names;
    bool hasNameList;
    {
        xWinInPack reader;
        if (!openPack(reader, pak))
            return kBadInput;
        // Replacing an entry that is already there needs no new slot, so a full pack still takes a
        // replacement.
        uint32_t slotsNeeded = reader.findIndex(hash) ? 0 : 1;
        if (reader.indexCount() + slotsNeeded >= kMaxIndexCount)
            return fail(quoted(pak) + u" is full");
        hasNameList = reader.findIndex(kNameListHash) != nullptr;
        xNameFile list;
        // If name.list cannot be read, names starts empty and the rewritten list holds only the
        // added name.
        if (hasNameList && list.init(reader))
            names.insert(list.names().begin(), list.names().end());
    }
    // The entry's name is set or replaced under its hash.
    names[hash] = name;
    xWinOutPack pack;
    if (!pack.open(pak))
        return fail(u"cannot write " + quoted(pak));
    // Until close() writes the directory, a failed add leaves the pack as it was.
    Status added = addEntry(pack, name, content, options);
    // name.list is rewritten only in a pack that already had one; a pack without it stays without.
    if (added.ok() && hasNameList)
        added = storeNameList(pack, names, options);
    if (!added.ok())
        return fail(u"cannot add " + quoted(name) + u" to " + quoted(pak) + u": " +
                    (added.kind() == Status::Kind::TooLarge ? String(u"it would pass 4 GiB")
                                                            : added.toString()));
    pack.close();
    return kOk;
}

int PakTool::remove(const String& pak, const String& name) {
    const uint32_t hash = nameHash(name.view());
    std::map<uint32_t, String> names;
    bool hasNameList;
    {
        xWinInPack reader;
        if (!openPack(reader, pak))
            return kBadInput;
        // Removing a name the pack does not hold is an error, not a silent success.
        if (!reader.findIndex(hash))
            return fail(u"no entry " + quoted(name) + u" in " + quoted(pak));
        hasNameList = reader.findIndex(kNameListHash) != nullptr;
        xNameFile list;
        if (hasNameList && list.init(reader))
            names.insert(list.names().begin(), list.names().end());
    }
    // The removed name leaves the map before the list is rewritten.
    names.erase(hash);
    EntryOptions options;
    // remove takes no options, so only the extension chooses the CRC kind of the rewritten
    // name.list, which is compressed.
    options.unpack = isUnpackPack(pak);
    xWinOutPack pack;
    if (!pack.open(pak))
        return fail(u"cannot write " + quoted(pak));
    pack.remove(hash);
    if (hasNameList) {
        if (Status stored = storeNameList(pack, names, options); !stored.ok())
            return fail(u"cannot rewrite name.list of " + quoted(pak) + u": " + stored.toString());
    }
    pack.close();
    return kOk;
}

int PakTool::compact(const String& pak) {
    uint64_t before;
    {
        xWinInPack reader;
        if (!openPack(reader, pak))
            return kBadInput;
        // The size before compaction is taken from a reader that is closed at the end of the
        // block, before compactPack works on the file.
        before = reader.getSize();
    }
    if (Status compacted = compactPack(pak); !compacted.ok())
        return fail(compacted.kind() == Status::Kind::Corrupt
                        ? quoted(pak) + u" has damaged records and was left unchanged"
                        : quoted(pak) + u" was left unchanged: " + compacted.toString());
    xWinInPack reader;
    reader.open(pak);
    std::cout << pak.toUtf8() << ": " << before << " -> " << reader.getSize() << " bytes\n";
    return kOk;
}

int PakTool::flist(const String& patchDir, const ListOptions& options) {
    if (!directoryExists(patchDir))
        return fail(u"no folder " + quoted(patchDir));
    std::vector<String> files;
    listFiles(folder(patchDir), String(), files, String(), false);
    PatchList list;
    list.time = String::fromUtf8(options.time.empty() ? defaultListTime() : options.time);
    // The serial only grows, so a launcher that has seen a list never takes an older one.
    list.serial = options.serial ? *options.serial
                                 : static_cast<uint32_t>(platform::clock().utcNowMs() / 1000);
    for (const String& path : files) {
        const String ext = path.extension().toLower();
        // Only .pak and .unpack files are listed; manifests, velka2.flist and other files are
        // skipped.
        if (ext != u"pak" && ext != u"unpack")
            continue;
        // The launcher asks for the lower-cased path; a case-sensitive server would miss it.
        if (path != path.toLower())
            return fail(u"pack path " + quoted(path) + u" is not lower case");
        if (!representable(path))
            return fail(u"pack path " + quoted(path) + u" is not representable in code page 936");
        const String packPath = folder(patchDir) + path;
        xWinInPack pack;
        if (!pack.open(packPath))
            return fail(quoted(path) + u" is not a pack");
        PackManifest manifest;
        if (!PackManifest::build(pack, manifest))
            return fail(quoted(path) + u" has records outside the pack");
        const std::string manifestText = manifest.text();
        // The manifest is written beside its pack, under the pack's path with
        // PackManifest::kExtension appended.
        const String manifestPath = packPath + String::fromUtf8(PackManifest::kExtension);
        if (Status written = writeFileReplacing(manifestPath, manifestText, u".tmp"); !written.ok())
            return fail(u"cannot write " + quoted(manifestPath) + u": " + written.toString());
        // Each entry records the path, the pack's xorCode and size, and the strong hash of the
        // manifest text just written, so a launcher can check the manifest it fetches against the
        // list.
        list.entries.push_back(
            {path, pack.getHead().xorCode, pack.getSize(), StrongHash::of(manifestText)});
    }
    // A list naming no pack tells every launcher to delete the game's packs.
    if (list.entries.empty() && !options.allowEmpty)
        return fail(u"no pack below " + quoted(patchDir) + u" (--allow-empty writes such a list)");
    const String listPath = folder(patchDir) + u"velka2.flist";
    if (Status written = writeFileReplacing(listPath, list.encode(), u".tmp"); !written.ok())
        return fail(u"cannot write " + quoted(listPath) + u": " + written.toString());
    std::cout << listPath.toUtf8() << ": " << list.entries.size() << " packs\n";
    return kOk;
}

int PakTool::keygen(const String& secretPath) {
    const String publicPath = secretPath + u".pub";
    // A key is refused when either file exists, so an existing secret and its public half stay a
    // matching pair.
    if (fileExists(secretPath) || fileExists(publicPath))
        return fail(quoted(secretPath) + u" or its .pub exists: no key is ever overwritten");
    const SigningKey key = SigningKey::generate();
    const std::string secretText = key.secretHex() + "\n";
    // Only the owner may read the secret key, from its first byte on: the file is made empty,
    // restricted, and only then written.
    WinStream secret;
    // The && chain stops at the first failing step, leaving written false.
    bool written = writeFileReplacing(secretPath, std::string_view(), u".tmp").ok() &&
                   restrictToOwner(secretPath) && secret.open(secretPath, WinStream::kWrite) &&
                   secret.write(secretText.data(), static_cast<uint32_t>(secretText.size())) &&
                   secret.flush();
    // close runs even after a failed step, and its own result also counts.
    written = secret.close() && written;
    if (!written) {
        // Deleting the unfinished secret keeps a later keygen from being refused by the leftover
        // file.
        deleteFile(secretPath);
        return fail(u"cannot write " + quoted(secretPath));
    }
    if (Status pub = writeFileReplacing(publicPath, key.publicHex() + "\n", u".tmp"); !pub.ok())
        return fail(u"cannot write " + quoted(publicPath) + u": " + pub.toString());
    // The public key is printed on standard output as hex.
    std::cout << key.publicHex() << '\n';
    return kOk;
}

int PakTool::sign(const String& secretPath, const std::vector<String>& files) {
    std::string secretText;
    if (!readWholeFile(secretPath, secretText))
        return fail(u"cannot read " + quoted(secretPath));
    // Trailing whitespace, including the newline keygen writes, is stripped before the key is
    // parsed.
    while (!secretText.empty() && std::isspace(static_cast<unsigned char>(secretText.back())))
        secretText.pop_back();
    std::optional<SigningKey> key = SigningKey::fromHex(secretText);
    if (!key)
        return fail(quoted(secretPath) + u" is not a secret key written by paktool keygen");
    // Files are signed in order; the first failure ends the run, and the .sig files already
    // written stay.
    for (const String& file : files) {
        std::string bytes;
        if (!readWholeFile(file, bytes))
            return fail(u"cannot read " + quoted(file));
        const String sigPath = file + u".sig";
        // The signature covers the whole file's bytes and is stored with a closing newline.
        const std::string signature = key->sign(bytes) + "\n";
        if (Status written = writeFileReplacing(sigPath, signature, u".tmp"); !written.ok())
            return fail(u"cannot write " + quoted(sigPath) + u": " + written.toString());
        std::cout << sigPath.toUtf8() << '\n';
    }
    return kOk;
}
