#pragma once

#include <mutex>

#include "kernel/iLock.h"

// A recursive critical section behind iLock.
class CLock : public iLock {
public:
    using iLock::lock;
    void lock() override { m_mutex.lock(); }
    void unlock() override { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};
