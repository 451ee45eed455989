#include "kernel/TemporaryFileStream.h"

#include "kernel/FileSystem.h"

TemporaryFileStream::~TemporaryFileStream() {
    // Closed first: an open file cannot be removed everywhere.
    close();
    if (!m_path.empty())
        deleteFile(m_path);
}

bool TemporaryFileStream::create(const String& path) {
    deleteFile(path);
    if (!open(path, kReadWrite))
        return false;
    m_path = path;
    return true;
}
