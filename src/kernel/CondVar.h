#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kernel/Mutex.h"

// A condition variable over a Mutex. The caller holds the mutex and re-checks its condition
// in a loop around wait, so the analysis sees each guarded read under the lock (a
// predicate lambda would be checked as a function of its own, holding nothing).
class CondVar {
public:
    void wait(Mutex& mutex) REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.m_mutex, std::adopt_lock);
        m_cond.wait(lock);
        lock.release();
    }
    // False once the deadline has passed.
    bool waitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline) REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.m_mutex, std::adopt_lock);
        bool woken = m_cond.wait_until(lock, deadline) == std::cv_status::no_timeout;
        lock.release();
        return woken;
    }
    void notifyOne() { m_cond.notify_one(); }
    void notifyAll() { m_cond.notify_all(); }

private:
    std::condition_variable m_cond;
};
