/*
 * Backs IFileSystem with the host's files as one instance, which getFileSystem falls back to.
 */
#pragma once

#include "kernel/AutoSingleton.h"
#include "kernel/IFileSystem.h"

// The built-in file system: WinStreams on resolved paths.
class DefaultFileSystem : public IFileSystem, public AutoSingleton<DefaultFileSystem> {
public:
    bool isFile(const String& path) override;
    Stream* openRead(const String& path) override;
    Stream* open(const String& path, uint32_t mode) override;
    void release(Stream* stream) override;
    // Always ready: there is nothing to load first.
    bool ready() override { return true; }
    void forEachDataFile(const String& dir, std::function<void(const String&)> fn) override;
    void dumpRefCounts() override;
    // Takes no options; the argument is ignored.
    void setOption(void*) override {}
};
