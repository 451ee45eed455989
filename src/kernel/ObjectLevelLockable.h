#pragma once

#include <mutex>

#include "kernel/ThreadAnnotations.h"

// Gives each object of T its own critical section. Operations take a Lock for their whole
// body: `ObjectLevelLockable<T>::Lock guard(*this);`. The object itself is the capability,
// so T's fields say GUARDED_BY(lockable()).
template <typename T>
class CAPABILITY("mutex") ObjectLevelLockable {
public:
    class SCOPED_CAPABILITY Lock {
    public:
        explicit Lock(const ObjectLevelLockable& owner) ACQUIRE(owner) : m_owner(owner) {
            m_owner.m_mutex.lock();
        }
        ~Lock() RELEASE() { m_owner.m_mutex.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const ObjectLevelLockable& m_owner;
    };

protected:
    ObjectLevelLockable() = default;
    ~ObjectLevelLockable() = default;
    const ObjectLevelLockable& lockable() const RETURN_CAPABILITY(this) { return *this; }

private:
    mutable std::recursive_mutex m_mutex;
};
