/*
 * Builds a tree of folder nodes whose children and packs are keyed by lower-case name. add walks
 * down the folder parts of a path, creating missing nodes, and opens the last part as a pack under
 * that node's base path. forEachPack visits a node's own packs before its children, depth first.
 */
#include "pack/PackDirectory.h"

#include <vector>

#include "kernel/FileSystem.h"

void PackDirectory::scan(const String& dir) {
    m_basePath = dir;
    std::vector<String> found;
    listFiles(dir, String(), found, u".pak", false);
    for (const String& path : found) add(path);
}

bool PackDirectory::add(const String& path) {
    // Case is folded and every separator becomes '/', so "A\\B.pak" and "a//b.pak" reach the same
    // node. Child base paths are then rebuilt with backslashes.
    String clean = path.toLower();
    clean.replace(u'\\', u'/');
    clean.replace(u"//", u"/");
    std::vector<String> parts = clean.split(u'/');
    if (parts.empty())
        return false;
    PackDirectory* node = this;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto& child = node->m_children[parts[i]];
        if (!child)
            child = std::make_unique<PackDirectory>(node->m_basePath + parts[i] + u"\\");
        node = child.get();
    }
    auto pack = std::make_unique<xMultiThreadInPak>();
    if (!pack->open(node->m_basePath + parts.back()))
        return false;
    // A pack added again under the same name replaces the earlier one, whose unique_ptr is
    // destroyed.
    node->m_packs[parts.back()] = std::move(pack);
    return true;
}

void PackDirectory::forEachPack(const std::function<void(xInPack*)>& fn) {
    for (auto& [name, pack] : m_packs) fn(pack.get());
    for (auto& [name, child] : m_children) child->forEachPack(fn);
}

void PackDirectory::clear() {
    for (auto& [name, child] : m_children) child->clear();
    m_children.clear();
    m_packs.clear();
}
