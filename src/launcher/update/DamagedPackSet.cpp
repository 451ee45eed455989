/*
 * Keeps the damaged entries per pack key under one mutex. Every method holds the lock for its
 * whole work except Packs, which copies the keys under the lock and sorts them afterwards.
 */
#include "launcher/update/DamagedPackSet.h"

#include <algorithm>

String DamagedPackSet::KeyFor(const String& packPath) {
    String key = packPath.toLower();
    key.replace(u'/', u'\\');
    size_t data = key.rfind(u"data\\");
    // The part after the last "data\" folder; a bare name stays as it is.
    if (data != String::npos && (data == 0 || key[data - 1] == u'\\'))
        key = key.substr(data + 5);
    return key;
}

void DamagedPackSet::Add(const String& packPath, const IndexTriple& entry) {
    MutexLock guard(m_mutex);
    auto& entries = m_packs[KeyFor(packPath)];
    // A repeated entry is kept once; the search is linear in the pack's list.
    for (const auto& e : entries) {
        if (e == entry)
            return;
    }
    entries.push_back(entry);
}

void DamagedPackSet::Replace(const String& packPath, std::vector<IndexTriple> entries) {
    MutexLock guard(m_mutex);
    m_packs[KeyFor(packPath)] = std::move(entries);
}

bool DamagedPackSet::Contains(const String& packPath) const {
    MutexLock guard(m_mutex);
    return m_packs.count(KeyFor(packPath)) != 0;
}

std::vector<IndexTriple> DamagedPackSet::Entries(const String& packPath) const {
    MutexLock guard(m_mutex);
    auto it = m_packs.find(KeyFor(packPath));
    // Returns a copy, so the caller can use it after the lock is released; the list is empty for
    // an unknown pack.
    return it == m_packs.end() ? std::vector<IndexTriple>() : it->second;
}

void DamagedPackSet::Clear() {
    MutexLock guard(m_mutex);
    m_packs.clear();
}

size_t DamagedPackSet::PackCount() const {
    MutexLock guard(m_mutex);
    return m_packs.size();
}

std::vector<String> DamagedPackSet::Packs() const {
    std::vector<String> keys;
    {
        MutexLock guard(m_mutex);
        for (const auto& entry : m_packs) keys.push_back(entry.first);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}
