#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tessel {

// Reports a failed index check and ends the program in every build: an index out of range
// is a programming error. Callers bound every index by count() before use; bad input from
// a file is rejected before it becomes an index.
[[noreturn]] inline void safeBufferCheckFailed() {
    std::fprintf(stderr, "Assertion failed: off < m_bufSize, file Kernel/tsSafeBuffer, line 103\n");
    std::abort();
}

// An owning array whose element access checks the index.
template <typename T>
class SafeBuffer {
public:
    explicit SafeBuffer(std::uint32_t count = 0)
        : m_bufSize(count), m_buf(count ? new T[count]() : nullptr) {}
    virtual ~SafeBuffer() { delete[] m_buf; }
    SafeBuffer(const SafeBuffer&) = delete;
    SafeBuffer& operator=(const SafeBuffer&) = delete;
    SafeBuffer(SafeBuffer&& other) noexcept : m_bufSize(other.m_bufSize), m_buf(other.m_buf) {
        other.m_bufSize = 0;
        other.m_buf = nullptr;
    }
    SafeBuffer& operator=(SafeBuffer&& other) noexcept {
        if (this != &other) {
            delete[] m_buf;
            m_bufSize = other.m_bufSize;
            m_buf = other.m_buf;
            other.m_bufSize = 0;
            other.m_buf = nullptr;
        }
        return *this;
    }

    T& operator[](std::uint32_t off) {
        if (!(off < m_bufSize))
            safeBufferCheckFailed();
        return m_buf[off];
    }
    const T& operator[](std::uint32_t off) const {
        if (!(off < m_bufSize))
            safeBufferCheckFailed();
        return m_buf[off];
    }
    std::uint32_t count() const { return m_bufSize; }
    T* data() { return m_buf; }
    const T* data() const { return m_buf; }

private:
    std::uint32_t m_bufSize;
    T* m_buf;
};

}  // namespace tessel
