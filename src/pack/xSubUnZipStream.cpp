/*
 * Reads a stored entry by turning each read into a pack read at the payload start plus the current
 * position.
 */
#include "pack/xSubUnZipStream.h"

#include <algorithm>

#include "pack/Crc32.h"
#include "pack/xInPack.h"

using namespace pack;

bool xSubUnZipStream::load(const xFileIndex& fi, const SubHead& head) {
    xSubStream::load(fi, head);
    // A stored entry keeps its content uncompressed, so its two sizes must match.
    if (head.zipSize != head.unzipSize)
        return false;
    m_start = payloadPos();
    m_length = head.unzipSize;
    m_position = 0;
    return true;
}

bool xSubUnZipStream::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    // Example: length 100, position 90 and size 64 read 10 bytes; at position 100, n is 0 and the
    // read fails.
    uint32_t n = std::min(size, m_length - m_position);
    if (n == 0 || !m_pack->read(buf, m_start + m_position, n))
        return false;
    m_position += n;
    if (got)
        *got = n;
    return true;
}

bool xSubUnZipStream::seek(uint64_t pos) {
    if (pos > m_length)
        return false;
    m_position = static_cast<uint32_t>(pos);
    return true;
}

bool xSubUnZipStream::checkCrc(uint32_t crc, uint32_t) {
    // A stored entry's checksum covers its content, so the size argument is not needed.
    return contentCrc() == crc;
}
