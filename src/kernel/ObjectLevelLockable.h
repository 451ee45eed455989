#pragma once

#include <mutex>

// Gives each object of T its own critical section. Operations take a Lock for their whole
// body: `ObjectLevelLockable<T>::Lock guard(*this);`.
template <typename T>
class ObjectLevelLockable {
public:
    class Lock {
    public:
        explicit Lock(const ObjectLevelLockable& owner) : m_guard(owner.m_mutex) {}

    private:
        std::lock_guard<std::recursive_mutex> m_guard;
    };

protected:
    ObjectLevelLockable() = default;
    ~ObjectLevelLockable() = default;

private:
    mutable std::recursive_mutex m_mutex;
};
