#pragma once

#include "kernel/String.h"
#include "kernel/WinStream.h"

// A file that lives as long as the object, for more bytes than are worth holding in memory:
// made afresh by create (a leftover of the same name is replaced) and removed when the
// object goes.
class TemporaryFileStream : public WinStream {
public:
    TemporaryFileStream() = default;
    ~TemporaryFileStream() override;

    // False when the file cannot be made; status() says why.
    bool create(const String& path);

private:
    String m_path;
};
