#pragma once

#include "kernel/WinStream.h"
#include "pack/xPackReadWriter.h"

// A pack in a local file.
class xPackWinReadWriter : public xPackReadWriter {
public:
    // kRead opens an existing file shared with other readers; kReadWrite opens it for reading
    // and writing and makes it, and its folders, when missing.
    bool open(const String& path, uint8_t mode) override;
    void close() override;
    Stream* getStream() override { return &m_file; }
    bool sync() override;
    platform::FileHandle localFile() override;
    Status status() const override { return m_file.status(); }

private:
    WinStream m_file;
};
