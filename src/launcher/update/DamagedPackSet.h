#pragma once

#include <unordered_map>
#include <vector>

#include "kernel/Mutex.h"
#include "kernel/String.h"
#include "pack/xFileIndex.h"

// The entries that the local resource check found damaged, by pack. Filled by the check,
// read by the pack updaters on the update thread; kept for the whole run.
class DamagedPackSet {
public:
    // The key of a pack: its path relative to "data\", lower case, "\" separators. Accepts
    // a path with or without a leading "data\" or installation folder.
    static String KeyFor(const String& packPath);

    void Add(const String& packPath, const IndexTriple& entry);
    // The pack's list becomes entries (an earlier list under the same key is replaced).
    void Replace(const String& packPath, std::vector<IndexTriple> entries);
    bool Contains(const String& packPath) const;
    std::vector<IndexTriple> Entries(const String& packPath) const;
    void Clear();
    // Packs with a list, and their keys in order.
    size_t PackCount() const;
    std::vector<String> Packs() const;

private:
    mutable Mutex m_mutex;
    std::unordered_map<String, std::vector<IndexTriple>> m_packs GUARDED_BY(m_mutex);
};
