#pragma once

#include <cstdint>
#include <vector>

#include "kernel/String.h"
#include "pack/xFileIndex.h"
#include "pack/xPakHead.h"

// The checkpoint journal a writer keeps beside a pack while it changes it ("a.pak" ->
// "a.journal"). The pack's own header and directory stay as they were on disk until the
// writer closes, so every other reader sees a consistent pack; the journal says which
// records written since then are committed.
//
// The file is a sequence of records, each
//   u32 magic, u8 kind, u32 op count, u32 end, [36-byte header: base only], ops, u32 crc
// where an op is u8 kind (put / remove) and a 17-byte directory entry, and crc is the pack
// checksum of the record's bytes before it. The first record is the base: the directory the
// pack held on disk when the journal began, as puts, with that header. Every later record is
// the change to the directory between two checkpoints. A record that is short or fails its
// checksum ends the journal: it was being written when the writer stopped.
class PackJournal {
public:
    enum OpKind : uint8_t { kPut = 1, kRemove = 2 };
    struct Op {
        OpKind kind;
        xFileIndex entry;  // kRemove uses the hash only: every entry with it goes
    };

    // What the intact part of a journal says.
    struct Replay {
        bool hasBase = false;             // false: nothing was committed
        xPakHead baseHead;                // the pack's header when the journal began
        std::vector<xFileIndex> entries;  // the committed directory, largest hash first
        uint32_t end = 0;                 // the pack's end at the last commit
        uint32_t records = 0;             // intact records, the base included
        bool torn = false;                // bytes after the last intact record
    };

    static std::vector<uint8_t> encodeBase(const xPakHead& head,
                                           const std::vector<xFileIndex>& entries);
    static std::vector<uint8_t> encodeChange(uint32_t end, const std::vector<Op>& ops);
    static Replay replay(const uint8_t* data, uint64_t size);
};

namespace pack {
// Where the journal of a pack lies: ".pak" replaced by ".journal", else ".journal" appended.
// The name does not contain ".pak", so that no scan for packs mistakes it for one.
String journalPath(const String& packPath);
// Journals larger than this are not read (no writer makes one: each op is a stored record).
inline constexpr uint64_t kMaxJournalSize = 64ull << 20;
}  // namespace pack
