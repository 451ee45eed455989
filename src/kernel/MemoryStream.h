#pragma once

#include "kernel/Stream.h"

// A stream over one buffer of fixed capacity, owned or borrowed. Reads are bounded by the
// capacity, not by size(); writes may not pass the capacity.
class MemoryStream : public Stream, public tessel::saferefcounter<MemoryStream> {
public:
    // Allocates and owns a zeroed buffer of capacity bytes of which size are in use.
    MemoryStream(uint32_t capacity, uint32_t size);
    // Wraps a caller's buffer of size bytes (also the capacity) without owning it.
    MemoryStream(void* buffer, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void* buf, uint32_t size) override;
    bool seek(uint64_t pos) override;
    uint64_t tell() override { return m_position; }
    uint64_t size() override { return m_size; }
    void* getData() override { return m_buffer; }
    const String& getName() override;
    bool isOpen() override { return m_buffer != nullptr; }
    uint32_t capacity() const { return m_capacity; }

private:
    uint32_t m_size;
    unsigned char* m_buffer;
    uint32_t m_capacity;
    uint32_t m_position = 0;
    bool m_owns;
};
