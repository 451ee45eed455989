#pragma once

#include <map>
#include <memory>

#include "kernel/Mutex.h"
#include "kernel/SharedMutex.h"
#include "kernel/WinStream.h"
#include "pack/xWinInPack.h"

// A file-backed reader that any number of threads may read at once. The thread that made it
// reads through the pack's own file; every other thread gets its own read-only handle on the
// same path, so no thread moves another's file position. Handles are released when the pack
// has been idle (cleanCache) and reopened on the next getStream.
class xMultiThreadInPak : public xWinInPack {
public:
    static constexpr int32_t kIdleMs = 120000;
    static constexpr uint32_t kNotInUse = 0xFFFFFFFF;

    xMultiThreadInPak();
    ~xMultiThreadInPak() override;

    // Closes the pack's file and every per-thread handle, after any read in progress ended.
    void close() override;
    bool isValid() override;
    // Through the calling thread's handle; false when that handle cannot be opened.
    bool read(void* buf, uint64_t pos, uint32_t size) override;
    uint64_t getSize() override;

    // Remembers now as the last use.
    void touch() override;
    // Keeps the pack open until the next touch().
    void markBusy() override;
    // Closes the pack when it was last used more than two minutes ago, or with force at any
    // time after the last use.
    void cleanCache(bool force) override;

protected:
    // Milliseconds of the system timer, wrapping at 32 bits.
    virtual uint32_t timerMs();
    bool reopen() override;

private:
    // The handle of the calling thread, opened on first use; null when it cannot be opened.
    Stream* threadStream() REQUIRES_SHARED(m_useLock) EXCLUDES(m_filesLock);

    // Shared while a read uses a handle; exclusive while handles are closed or reopened.
    SharedMutex m_useLock;
    Mutex m_filesLock ACQUIRED_AFTER(m_useLock);
    std::map<uint64_t, std::unique_ptr<WinStream>> m_threadFiles GUARDED_BY(m_filesLock);
    Mutex m_timeLock;
    uint32_t m_lastUse GUARDED_BY(m_timeLock) = kNotInUse;
    const uint64_t m_ownerThread;
};
