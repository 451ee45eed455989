/*
 * Gives the default stream operations of a read-writer, each forwarding to getStream(). Without a
 * stream they answer with failure, zero, null or an empty name.
 */
#include "pack/xPackReadWriter.h"

bool xPackReadWriter::read(void* buf, uint32_t size, uint32_t* got) {
    // got is cleared first so that it reads 0 even when there is no stream to ask.
    if (got)
        *got = 0;
    Stream* s = getStream();
    return s && s->read(buf, size, got);
}

bool xPackReadWriter::write(const void* buf, uint32_t size) {
    Stream* s = getStream();
    return s && s->write(buf, size);
}

bool xPackReadWriter::seek(uint64_t pos) {
    Stream* s = getStream();
    return s && s->seek(pos);
}

uint64_t xPackReadWriter::tell() {
    Stream* s = getStream();
    return s ? s->tell() : 0;
}

uint64_t xPackReadWriter::size() {
    Stream* s = getStream();
    return s ? s->size() : 0;
}

void* xPackReadWriter::getHandle() {
    Stream* s = getStream();
    return s ? s->getHandle() : nullptr;
}

const String& xPackReadWriter::getName() {
    static const String none;
    Stream* s = getStream();
    return s ? s->getName() : none;
}

bool xPackReadWriter::isOpen() {
    Stream* s = getStream();
    return s && s->isOpen();
}
