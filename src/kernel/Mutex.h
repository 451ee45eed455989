#pragma once

#include <mutex>

#include "kernel/ThreadAnnotations.h"

// A std::mutex the thread-safety analysis knows as a capability: fields name it in
// GUARDED_BY and the analysis checks every access. Take it through MutexLock.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }
    // Tells the analysis the caller holds it where it cannot see that for itself.
    void assertHeld() const ASSERT_CAPABILITY(this) {}

private:
    friend class CondVar;
    std::mutex m_mutex;
};

// Holds a Mutex (or any capability with lock()/unlock(), such as CLock) for a scope.
template <typename Lockable>
class SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(Lockable& lockable) ACQUIRE(lockable) : m_lockable(lockable) {
        m_lockable.lock();
    }
    ~ScopedLock() RELEASE() { m_lockable.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& m_lockable;
};

using MutexLock = ScopedLock<Mutex>;
