/*
 * An abstract lock whose two-argument lock ignores both arguments and calls the plain lock.
 */
#pragma once

#include <cstdint>

// An abstract lock.
class iLock {
public:
    virtual ~iLock() = default;
    virtual void lock(uint32_t, uint32_t) { lock(); }
    virtual void lock() = 0;
    virtual void unlock() = 0;
};
