/*
 * Shared entry-stream behaviour: storing the entry, checksumming its content and refusing writes.
 */
#include "pack/xSubStream.h"

#include <cassert>

#include "pack/Crc32.h"

bool xSubStream::load(const xFileIndex& fi, const SubHead& head) {
    m_index = fi;
    m_head = head;
    return true;
}

uint32_t xSubStream::contentCrc() {
    // Rewinds first so the checksum covers the whole content whatever the caller's position.
    seek(0);
    uint32_t crc = Crc32Stream(this, 0xFFFFFFFF, pack::kCrcStart);
    seek(0);
    return crc;
}

bool xSubStream::write(const void*, uint32_t) {
    assert(!"pack entry streams are read-only");
    return false;
}
