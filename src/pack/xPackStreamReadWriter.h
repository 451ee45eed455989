#pragma once

#include "pack/xPackReadWriter.h"

// A pack in a caller's stream (a MemoryStream or MemoryBlocksStream), not owned: packs built
// or checked in memory, and damaged packs in tests. The stream must outlive this object.
class xPackStreamReadWriter : public xPackReadWriter {
public:
    explicit xPackStreamReadWriter(Stream& stream) : m_stream(&stream) {}

    // The mode is ignored: the stream decides what it allows.
    bool open(const String& path, uint8_t mode) override;
    void close() override { m_open = false; }
    Stream* getStream() override { return m_open ? m_stream : nullptr; }

private:
    Stream* m_stream;
    bool m_open = false;
};
