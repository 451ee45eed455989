#pragma once

#include "kernel/Stream.h"

// A stream that holds another one obtained from the file system and forwards to it.
class File : public Stream, public tessel::saferefcounter<File> {
public:
    File() = default;
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Releases any held stream and asks the file system for a new one (WinStream modes).
    bool open(const String& path, uint32_t mode);
    void close();
    Stream* stream() { return m_stream; }

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void* buf, uint32_t size) override;
    bool seek(uint64_t pos) override;
    uint64_t tell() override;
    uint64_t size() override;
    void* getData() override;
    void* getHandle() override;
    const String& getName() override;
    bool isOpen() override;

private:
    Stream* m_stream = nullptr;
};
