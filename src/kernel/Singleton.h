#pragma once

#include <atomic>

// A base for a class with one process-wide instance that its owner creates and destroys:
// the pointer is null before the object exists and after it is gone.
template <typename T>
class Singleton {
public:
    static T* instance() { return s_instance.load(std::memory_order_acquire); }

protected:
    Singleton() { s_instance.store(static_cast<T*>(this), std::memory_order_release); }
    virtual ~Singleton() { s_instance.store(nullptr, std::memory_order_release); }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline std::atomic<T*> s_instance{nullptr};
};
