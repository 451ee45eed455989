/*
 * Borrows a stream from the process file system on open and gives it back through that file
 * system's release on close or destruction. Every forwarding call treats an unopened file as
 * empty: it gives zero sizes, null pointers and false results.
 */
#include "kernel/File.h"

#include "kernel/FileSystem.h"

File::~File() {
    close();
}

bool File::open(const String& path, uint32_t mode) {
    // Closing first keeps the previous stream from leaking when a File is reopened.
    close();
    m_stream = getFileSystem()->open(path, mode);
    return m_stream != nullptr;
}

void File::close() {
    if (m_stream)
        getFileSystem()->release(m_stream);
    m_stream = nullptr;
}

bool File::read(void* buf, uint32_t size, uint32_t* got) {
    if (!m_stream) {
        if (got)
            *got = 0;
        return false;
    }
    return m_stream->read(buf, size, got);
}

bool File::write(const void* buf, uint32_t size) {
    return m_stream && m_stream->write(buf, size);
}
bool File::seek(uint64_t pos) {
    return m_stream && m_stream->seek(pos);
}
uint64_t File::tell() {
    return m_stream ? m_stream->tell() : 0;
}
uint64_t File::size() {
    return m_stream ? m_stream->size() : 0;
}
void* File::getData() {
    return m_stream ? m_stream->getData() : nullptr;
}
void* File::getHandle() {
    return m_stream ? m_stream->getHandle() : nullptr;
}
bool File::isOpen() {
    return m_stream && m_stream->isOpen();
}

const String& File::getName() {
    static const String empty;
    // A function-local static lets a reference be returned when no stream is held.
    return m_stream ? m_stream->getName() : empty;
}
