#pragma once

#include <cstdint>

#include "kernel/String.h"

// A pack is compacted after a successful update only when its free space is worth the copy.
inline constexpr uint64_t kCompactAbove = 1048576;

// After a successful update: deletes the temporary packs an interrupted compaction left in
// "data\", logs every data pack's hole ("data\x.pak hole:<bytes> allhole:<KiB so far>"), and
// answers the pack with the largest hole when that hole is larger than kCompactAbove; empty
// when no pack is worth compacting. The updaters must have released their packs.
String ChoosePackToCompact(const String& installDir);
