#pragma once

#include <mutex>

#include "kernel/ThreadAnnotations.h"
#include "kernel/iLock.h"

// A recursive critical section behind iLock; fields name it in GUARDED_BY and take it
// through ScopedLock<CLock> (kernel/Mutex.h).
class CAPABILITY("mutex") CLock : public iLock {
public:
    using iLock::lock;
    void lock() override ACQUIRE() { m_mutex.lock(); }
    void unlock() override RELEASE() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};
