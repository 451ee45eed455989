#pragma once

#include "pack/xPackReadWriter.h"

// A stand-by that carries nothing, for a writer that has no local pack file (the updaters of
// loose files). Opening succeeds and every transfer reports success without moving data.
class xPackEmptyReadWriter : public xPackReadWriter {
public:
    bool open(const String&, uint8_t) override { return true; }
    void close() override {}
    Stream* getStream() override { return nullptr; }

    bool read(void*, uint32_t, uint32_t* got) override;
    bool write(const void*, uint32_t) override { return true; }
    bool seek(uint64_t) override { return true; }
    uint64_t tell() override { return 0; }
    uint64_t size() override { return 0; }
    bool isOpen() override { return false; }
};
