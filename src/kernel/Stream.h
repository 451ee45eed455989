#pragma once

#include <cstdint>
#include <string>

#include "kernel/String.h"
#include "kernel/saferefcounter.h"

// An abstract byte stream with a 64-bit position. Streams are created with new by their
// producers and destroyed through the virtual destructor by their last user (for file
// streams: through IFileSystem::release). One thread uses a stream at a time.
class Stream : public tessel::saferefcounter<Stream> {
public:
    virtual ~Stream() = default;

    // Reads up to size bytes at the position; *got (may be null) receives the count.
    virtual bool read(void* buf, uint32_t size, uint32_t* got) = 0;
    virtual bool write(const void* buf, uint32_t size) = 0;
    // Reads exactly size bytes; anything fewer is a failure. Nothing to read succeeds.
    bool readExactly(void* buf, uint32_t size);
    virtual bool seek(uint64_t pos) = 0;
    virtual uint64_t tell() = 0;
    virtual uint64_t size() = 0;
    // The bytes of a memory stream; null for other kinds.
    virtual void* getData() { return nullptr; }
    // The system handle of a file stream; null for other kinds.
    virtual void* getHandle() { return nullptr; }
    virtual const String& getName() = 0;
    virtual bool isOpen() { return false; }
    // Copies size bytes from src in pieces of at most 4096 bytes; fails at the first failed
    // read or write (a short read counts as failed).
    virtual bool copyFrom(Stream& src, uint32_t size);
    virtual bool writeZeros(uint32_t size);
    // Reads size() bytes from the position into out and adds a terminating zero byte.
    virtual bool readAll(std::string& out);
};
