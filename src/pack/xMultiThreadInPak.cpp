/*
 * Gives each reading thread its own file position. Reads and size queries hold m_useLock shared
 * and go through threadStream; close and reopen hold it exclusively, so no handle is closed under
 * a read. cleanCache compares the 32-bit timer with m_lastUse, which touch sets and markBusy
 * resets to kNotInUse, and closes a pack idle for longer than kIdleMs.
 */
#include "pack/xMultiThreadInPak.h"

#include "kernel/FileSystem.h"
#include "platform/Clock.h"
#include "platform/System.h"

xMultiThreadInPak::xMultiThreadInPak() : m_ownerThread(platform::system().currentThreadId()) {}

xMultiThreadInPak::~xMultiThreadInPak() {
    close();
}

Stream* xMultiThreadInPak::threadStream() {
    uint64_t self = platform::system().currentThreadId();
    // The thread that constructed the pack reads through the pack's own read-writer and never
    // enters the map.
    if (self == m_ownerThread)
        return m_readWriter;
    // Several readers can be here at once under the shared m_useLock; m_filesLock guards the map
    // itself.
    MutexLock lock(m_filesLock);
    auto it = m_threadFiles.find(self);
    if (it != m_threadFiles.end())
        return it->second.get();
    auto file = std::make_unique<WinStream>();
    // A failed open is not cached, so the thread's next read tries again; meanwhile read returns
    // false and getSize 0.
    if (!file->open(m_path, WinStream::kRead))
        return nullptr;
    return m_threadFiles.emplace(self, std::move(file)).first->second.get();
}

bool xMultiThreadInPak::read(void* buf, uint64_t pos, uint32_t size) {
    ReaderLock use(m_useLock);
    Stream* stream = threadStream();
    return stream && readFrom(*stream, buf, pos, size);
}

uint64_t xMultiThreadInPak::getSize() {
    ReaderLock use(m_useLock);
    Stream* stream = threadStream();
    return stream ? stream->size() : 0;
}

bool xMultiThreadInPak::isValid() {
    ReaderLock use(m_useLock);
    return xWinInPack::isValid();
}

bool xMultiThreadInPak::reopen() {
    ScopedLock<SharedMutex> use(m_useLock);
    return xWinInPack::reopen();
}

void xMultiThreadInPak::close() {
    // Exclusive use waits for every shared read to end before any handle closes.
    ScopedLock<SharedMutex> use(m_useLock);
    xWinInPack::close();
    MutexLock lock(m_filesLock);
    m_threadFiles.clear();  // each WinStream closes its handle
}

uint32_t xMultiThreadInPak::timerMs() {
    return static_cast<uint32_t>(platform::clock().monotonicMs());
}

void xMultiThreadInPak::touch() {
    uint32_t now = timerMs();
    MutexLock lock(m_timeLock);
    m_lastUse = now;
}

void xMultiThreadInPak::markBusy() {
    MutexLock lock(m_timeLock);
    m_lastUse = kNotInUse;
}

void xMultiThreadInPak::cleanCache(bool force) {
    uint32_t lastUse;
    {
        MutexLock lock(m_timeLock);
        lastUse = m_lastUse;
    }
    if (lastUse == kNotInUse)
        return;
    // The unsigned difference read as signed stays right across a timer wrap: a last use of
    // 0xFFFFFF00 and now 0x100 give 512 ms.
    int32_t elapsed = static_cast<int32_t>(timerMs() - lastUse);
    if (!(elapsed > kIdleMs || (force && elapsed > 0)))
        return;
    debugOutput(String::format(u"cleancache:%s\n", m_path));
    close();
    MutexLock lock(m_timeLock);
    // Reset so that later calls return early until the next touch().
    m_lastUse = kNotInUse;
}
