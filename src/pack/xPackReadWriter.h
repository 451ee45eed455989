#pragma once

#include <cstdint>

#include "kernel/Status.h"
#include "kernel/Stream.h"
#include "platform/Files.h"

// What carries a pack's bytes: a local file, a memory stream, a pack on the patch server.
// The stream operations forward to getStream(); a kind without a stream of its own (the
// remote reader) overrides them. One thread at a time.
class xPackReadWriter : public virtual Stream {
public:
    // Pack open modes.
    enum Mode : uint8_t {
        kRead = 0,       // an existing pack, read only
        kReadWrite = 1,  // read and write; the file and its folders are made when missing
    };

    ~xPackReadWriter() override = default;

    virtual bool open(const String& path, uint8_t mode) = 0;
    virtual void close() = 0;
    // The stream that carries the bytes, or null.
    virtual Stream* getStream() = 0;
    // Forces written bytes to lasting storage; true where there is nothing to force.
    virtual bool sync() { return true; }
    // The open local file that carries the bytes, or kInvalidFile for other kinds.
    virtual platform::FileHandle localFile() { return platform::kInvalidFile; }
    // Why the last failed operation failed; OK when the carrier cannot tell (the caller
    // then names the failure itself).
    virtual Status status() const { return Status::OK(); }

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void* buf, uint32_t size) override;
    bool seek(uint64_t pos) override;
    uint64_t tell() override;
    uint64_t size() override;
    void* getHandle() override;
    const String& getName() override;
    bool isOpen() override;
};
