/*
 * Reads and writes one contiguous buffer whose capacity is fixed at construction; the position
 * stays within [0, capacity], and size records the highest point written.
 */
#include "kernel/MemoryStream.h"

#include <algorithm>
#include <cstring>

// The trailing () zero-fills the buffer; capacity 0 leaves it null, so isOpen reports false.
MemoryStream::MemoryStream(uint32_t capacity, uint32_t size)
    : m_size(std::min(size, capacity)),
      m_buffer(capacity ? new unsigned char[capacity]() : nullptr),
      m_capacity(capacity),
      m_owns(true) {}

MemoryStream::MemoryStream(void* buffer, uint32_t size)
    : m_size(size),
      m_buffer(static_cast<unsigned char*>(buffer)),
      m_capacity(size),
      m_owns(false) {}

MemoryStream::~MemoryStream() {
    if (m_owns)
        delete[] m_buffer;
}

bool MemoryStream::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    // Reads stop at the capacity, so bytes past size() but within the capacity are returned too.
    if (m_position > m_capacity)
        return false;
    uint32_t n = std::min(m_capacity - m_position, size);
    if (n)
        std::memcpy(buf, m_buffer + m_position, n);
    m_position += n;
    if (got)
        *got = n;
    return true;
}

bool MemoryStream::write(const void* buf, uint32_t size) {
    // The sum is taken in 64 bits so a huge size cannot wrap past the check.
    if (static_cast<uint64_t>(m_position) + size > m_capacity)
        return false;
    if (size)
        std::memcpy(m_buffer + m_position, buf, size);
    m_position += size;
    m_size = std::max(m_size, m_position);
    return true;
}

bool MemoryStream::seek(uint64_t pos) {
    if (pos > UINT32_MAX || pos > m_capacity)
        return false;
    m_position = static_cast<uint32_t>(pos);
    return true;
}

const String& MemoryStream::getName() {
    static const String empty;
    return empty;
}
