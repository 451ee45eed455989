#pragma once

#include <functional>
#include <map>
#include <memory>

#include "kernel/String.h"
#include "pack/xMultiThreadInPak.h"

// Keeps every pack below a game directory open, in a tree that mirrors the folders. Names
// are kept in lower case, so a pack is found whatever the case of the path asked for.
class PackDirectory {
public:
    // basePath: the folder the tree stands for, with a trailing separator.
    explicit PackDirectory(const String& basePath = String()) : m_basePath(basePath) {}

    // Makes dir (with a trailing separator) the base and adds every file below it whose name
    // contains ".pak".
    void scan(const String& dir);
    // Opens the pack at path relative to the base; a pack that does not open is not kept.
    bool add(const String& path);
    // Calls fn for every open pack of this folder and of every folder below it.
    void forEachPack(const std::function<void(xInPack*)>& fn);
    // Closes and destroys every pack and child folder.
    void clear();

private:
    String m_basePath;
    std::map<String, std::unique_ptr<PackDirectory>> m_children;
    std::map<String, std::unique_ptr<xMultiThreadInPak>> m_packs;
};
