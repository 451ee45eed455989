/*
 * Writes journal records and replays them. encode lays out the record head, an optional pack
 * header and the ops, then appends a CRC over all the bytes before it. replay walks the records in
 * order. It needs the base record first and change records after it, and it stops at the first
 * record that does not check. It applies each record's puts and removes to a directory keyed by
 * hash and reports the end value of the last intact record.
 */
#include "pack/PackJournal.h"

#include <functional>
#include <map>

#include "pack/Crc32.h"

using namespace pack;

namespace {

constexpr uint32_t kJournalMagic = 0x4C4E524A;  // "JRNL" on disk
constexpr uint8_t kBaseRecord = 1;
constexpr uint8_t kChangeRecord = 2;
constexpr uint32_t kRecordHeadSize = 13;  // magic, kind, op count, end
// An op is one kind byte followed by an encoded directory entry, 18 bytes in all.
constexpr uint32_t kOpSize = 1 + kIndexEntrySize;
constexpr uint32_t kCrcSize = 4;

std::vector<uint8_t> encode(uint8_t kind, uint32_t end, const xPakHead* head,
                            const std::vector<PackJournal::Op>& ops) {
    const size_t headBytes = head ? kHeadSize : 0;
    // For example, a base record with two entries takes 13 + 36 + 2 * 18 + 4 = 89 bytes.
    std::vector<uint8_t> out(kRecordHeadSize + headBytes + ops.size() * kOpSize + kCrcSize);
    uint8_t* p = out.data();
    storeU32(p, kJournalMagic);
    p[4] = kind;
    storeU32(p + 5, static_cast<uint32_t>(ops.size()));
    storeU32(p + 9, end);
    p += kRecordHeadSize;
    if (head) {
        head->encode(p);
        p += kHeadSize;
    }
    for (const PackJournal::Op& op : ops) {
        p[0] = op.kind;
        op.entry.encode(p + 1);
        p += kOpSize;
    }
    // The CRC covers the whole record before it, magic included.
    storeU32(p, Crc32Buffer(out.data(), out.size() - kCrcSize, kCrcStart));
    return out;
}

}  // namespace

std::vector<uint8_t> PackJournal::encodeBase(const xPakHead& head,
                                             const std::vector<xFileIndex>& entries) {
    std::vector<Op> ops;
    ops.reserve(entries.size());
    for (const xFileIndex& fi : entries) ops.push_back({kPut, fi});
    return encode(kBaseRecord, head.end, &head, ops);
}

std::vector<uint8_t> PackJournal::encodeChange(uint32_t end, const std::vector<Op>& ops) {
    return encode(kChangeRecord, end, nullptr, ops);
}

PackJournal::Replay PackJournal::replay(const uint8_t* data, uint64_t size) {
    Replay out;
    // Ordering by std::greater produces the largest-hash-first order of Replay::entries. In a
    // multimap, erase by key drops every entry with that hash, and a put of a hash already present
    // adds a second entry beside it.
    std::multimap<uint32_t, xFileIndex, std::greater<uint32_t>> dir;
    uint64_t pos = 0;
    while (pos < size) {
        const uint64_t left = size - pos;
        const uint8_t* p = data + pos;
        // Bytes too few for even an empty record, or a wrong magic, end the replay.
        if (left < kRecordHeadSize + kCrcSize || loadU32(p) != kJournalMagic)
            break;
        const uint8_t kind = p[4];
        const uint64_t opCount = loadU32(p + 5);
        // The first record must be a base and every later one a change, so a second base also ends
        // the replay.
        if (kind != (out.hasBase ? kChangeRecord : kBaseRecord))
            break;
        const uint64_t headBytes = kind == kBaseRecord ? kHeadSize : 0;
        // opCount is widened to 64 bits, so the length cannot wrap even for a u32 count of
        // 0xFFFFFFFF.
        const uint64_t length = kRecordHeadSize + headBytes + opCount * kOpSize + kCrcSize;
        // The length is checked against the bytes left before the CRC is computed, so the checksum
        // never reads past data.
        if (length > left ||
            Crc32Buffer(p, length - kCrcSize, kCrcStart) != loadU32(p + length - kCrcSize)) {
            break;
        }
        if (kind == kBaseRecord) {
            out.baseHead = xPakHead::decode(p + kRecordHeadSize);
            out.hasBase = true;
        }
        const uint8_t* ops = p + kRecordHeadSize + headBytes;
        // Every op kind is checked before any op is applied, so a record with an unknown kind
        // changes nothing, even when its CRC matches.
        bool known = true;
        for (uint64_t i = 0; i < opCount; ++i)
            known = known && (ops[i * kOpSize] == kPut || ops[i * kOpSize] == kRemove);
        if (!known)
            break;
        for (uint64_t i = 0; i < opCount; ++i) {
            const uint8_t* op = ops + i * kOpSize;
            const xFileIndex fi = xFileIndex::decode(op + 1);
            if (op[0] == kPut)
                dir.emplace(fi.hash, fi);
            else
                dir.erase(fi.hash);
        }
        out.end = loadU32(p + 9);
        ++out.records;
        pos += length;
    }
    // torn is set by any stop before the data's end: a short tail, a bad CRC, a wrong kind order
    // or an unknown op.
    out.torn = pos < size;
    for (const auto& [hash, fi] : dir) out.entries.push_back(fi);
    return out;
}

String pack::journalPath(const String& packPath) {
    // The extension is compared in lower case, so "a.PAK" becomes "a.journal", while "a.dat"
    // becomes "a.dat.journal".
    if (packPath.extension().toLower() == u"pak")
        return packPath.replaceExtension(u"journal");
    return packPath + u".journal";
}
