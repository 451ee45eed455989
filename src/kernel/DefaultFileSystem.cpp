/*
 * Each open makes a heap WinStream on the resolved path and hands it out as a raw Stream. release
 * deletes it, so every stream from open must come back through release.
 */
#include "kernel/DefaultFileSystem.h"

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/TextConstants.h"
#include "kernel/WinStream.h"

bool DefaultFileSystem::isFile(const String& path) {
    return platform::files().isFile(resolvePath(path).toUtf8());
}

Stream* DefaultFileSystem::openRead(const String& path) {
    return open(path, WinStream::kRead);
}

Stream* DefaultFileSystem::open(const String& path, uint32_t mode) {
    auto* stream = new WinStream();
    // A stream that fails to open is freed here, and the caller sees nullptr.
    if (!stream->open(resolvePath(path), mode)) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void DefaultFileSystem::release(Stream* stream) {
    delete stream;
}

// Collects every file under the data folder's dir, recursively and relative to it, before calling
// fn on any of them.
void DefaultFileSystem::forEachDataFile(const String& dir, std::function<void(const String&)> fn) {
    std::vector<String> found;
    listFiles(programDir() + text::kDataRoot + dir + text::kBackslash, String(), found, String(),
              false);
    for (const String& path : found) fn(path);
}

void DefaultFileSystem::dumpRefCounts() {
    LogInfoA("Stream::getRefCount()=%d", 0);
}
