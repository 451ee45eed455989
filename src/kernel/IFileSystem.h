#pragma once

#include <functional>

#include "kernel/Stream.h"

// The process-wide file service. A module "FileSystem.dll" exporting "getFileSystem" may
// replace the built-in one, so the order of these operations is fixed.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // The path exists and is not a directory.
    virtual bool isFile(const String& path) = 0;
    virtual Stream* openRead(const String& path) = 0;
    // A stream in one of WinStream's modes, or null. The caller releases it.
    virtual Stream* open(const String& path, uint32_t mode) = 0;
    // Destroys the stream; null is ignored.
    virtual void release(Stream* stream) = 0;
    virtual bool ready() = 0;
    // Calls fn with each file below data root + dir, relative to that folder, in walk order.
    virtual void forEachDataFile(const String& dir, std::function<void(const String&)> fn) = 0;
    // Writes the diagnostic log line "Stream::getRefCount()=%d".
    virtual void dumpRefCounts() = 0;
    virtual void setOption(void* option) = 0;
};
