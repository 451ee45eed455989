/*
 * Compressed entries are inflated into an in-memory stream at load, and reading, seeking, tell,
 * size and getData then go to that stream. Before a successful load they report nothing. The
 * checksum is instead computed over the compressed bytes read back from the pack.
 */
#include "pack/xSubZipStream.h"

#include <algorithm>
#include <vector>

#include "pack/Crc32.h"
#include "pack/xInPack.h"

using namespace pack;

bool xSubZipStream::load(const xFileIndex& fi, const SubHead& head) {
    xSubStream::load(fi, head);
    // The caps are checked before either buffer is sized from the header's values.
    if (!head.inflationWithinCaps())
        return false;
    std::vector<uint8_t> payload(head.zipSize);
    if (!m_pack->read(payload.data(), payloadPos(), head.zipSize))
        return false;
    auto content = std::make_unique<MemoryStream>(head.unzipSize, head.unzipSize);
    if (!head.inflate(payload.data(), content->getData()))
        return false;
    // The content replaces m_content only after inflation succeeds; on any failure the earlier
    // stream stays.
    m_content = std::move(content);
    return true;
}

bool xSubZipStream::checkCrc(uint32_t crc, uint32_t size) {
    // A record of another size cannot match, so the check fails without reading.
    if (m_head.recordSize() != size)
        return false;
    constexpr uint32_t kPiece = 64 * 1024;
    // The buffer holds at most 64 KiB; for example, zipSize 150000 is hashed as 65536, 65536 and
    // 18928 bytes.
    std::vector<uint8_t> buf(std::min(m_head.zipSize, kPiece));
    uint32_t r = kCrcStart;
    uint64_t pos = payloadPos();
    for (uint32_t left = m_head.zipSize; left > 0;) {
        uint32_t n = std::min(left, kPiece);
        if (!m_pack->read(buf.data(), pos, n))
            return false;
        r = Crc32Buffer(buf.data(), n, r);
        pos += n;
        left -= n;
    }
    return r == crc;
}

bool xSubZipStream::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    return m_content && m_content->read(buf, size, got);
}

bool xSubZipStream::seek(uint64_t pos) {
    return m_content && m_content->seek(pos);
}

uint64_t xSubZipStream::tell() {
    return m_content ? m_content->tell() : 0;
}

uint64_t xSubZipStream::size() {
    return m_content ? m_content->size() : 0;
}

void* xSubZipStream::getData() {
    return m_content ? m_content->getData() : nullptr;
}
