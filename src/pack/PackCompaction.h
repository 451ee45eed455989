#pragma once

#include <functional>

#include "kernel/Status.h"
#include "kernel/String.h"
#include "pack/xFileIndex.h"

namespace pack {

// The temporary pack a compaction builds beside path: ".pak" becomes ".temppack".
String tempPackPath(const String& path);

// Rewrites the pack at path without holes: every entry but remove.list (which is never
// copied between packs), in directory order, is appended to a
// fresh temporary pack (tempPackPath), which is written to lasting storage and then renamed
// over the pack in one step, so a crash leaves either the old pack or the new one.
// onEntry (may be empty) is called after each copied entry; returning false abandons the
// compaction (Aborted). Any failure (a pack that does not open, a record that does not
// copy, a full disk) leaves the pack unchanged, removes the temporary pack, writes one log
// line and says why.
Status compactPack(const String& path, const std::function<bool(const xFileIndex&)>& onEntry = {});

}  // namespace pack
