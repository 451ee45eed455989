#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "kernel/String.h"
#include "kernel/StrongHash.h"
#include "pack/xFileIndex.h"

class Stream;
class xPack;

// The strong hashes of one pack's records, published beside the pack as "<pack>.manifest".
// The signed patch list names the manifest's own hash, so a manifest that checks proves the
// pack's directory and every record byte came from the publisher.
//
// Text, one line per entry, ordered by name hash:
//   "velka2 manifest 2" LF, then "<hash> <crc> <size> <type> <sha256>" LF per entry
// with hash and crc as 8 hex digits, size and type in decimal and the record's SHA-256
// (all fi.size bytes: sub-head, name and payload) as 64 hex digits. Version 1 held
// BLAKE2b-256 digests: such a manifest is refused rather than misread.
class PackManifest {
public:
    struct Entry {
        xFileIndex index;  // offset unused: a record may sit anywhere in the pack
        StrongHash::Digest digest{};
    };

    static constexpr std::string_view kExtension = ".manifest";
    // A full pack's manifest is about 1.5 MiB; nothing larger is read.
    static constexpr size_t kMaxTextSize = 2u << 20;

    // Hashes every record of pack. False when a record cannot be read.
    static bool build(xPack& pack, PackManifest& out);
    // Strict: the header line, well-formed lines, increasing hashes, at most a pack's count of
    // entries, sizes a record can have. False leaves out empty.
    static bool parse(std::string_view text, PackManifest& out);
    std::string text() const;

    const Entry* find(uint32_t hash) const;
    // The pack's directory holds exactly the entries listed (hash, crc, size and type).
    bool describes(const xPack& pack) const;
    // record holds the entry's whole record (exactly fi.size bytes) with the listed hash.
    // Reads record from its start; any position afterwards.
    bool checkRecord(const xFileIndex& fi, Stream& record) const;
    size_t size() const { return m_entries.size(); }

private:
    std::map<uint32_t, Entry> m_entries;
};
