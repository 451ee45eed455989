#pragma once

// A base for a class whose one instance is created on first use (thread-safe) and
// destroyed at process exit.
template <typename T>
class AutoSingleton {
public:
    static T& instance() {
        static T object;
        return object;
    }

protected:
    AutoSingleton() = default;
    virtual ~AutoSingleton() = default;
    AutoSingleton(const AutoSingleton&) = delete;
    AutoSingleton& operator=(const AutoSingleton&) = delete;
};
