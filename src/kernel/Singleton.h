#pragma once

#include <atomic>

// A base for a class with one process-wide instance that its owner creates and destroys:
// the pointer is null before the object exists and after it is gone.
template <typename T>
class Singleton {
public:
    static T* instance() { return static_cast<T*>(s_instance.load(std::memory_order_acquire)); }

protected:
    // The base pointer is kept: T is not yet constructed while this constructor runs.
    Singleton() { s_instance.store(this, std::memory_order_release); }
    virtual ~Singleton() { s_instance.store(nullptr, std::memory_order_release); }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline std::atomic<Singleton*> s_instance{nullptr};
};
