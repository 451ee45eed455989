/*
 * Implements the Stream helpers that build on each stream's own read, write, seek and getData.
 */
#include "kernel/Stream.h"

#include <algorithm>

namespace {
constexpr uint32_t kPiece = 4096;
}

bool Stream::copyFrom(Stream& src, uint32_t size) {
    // A memory stream's bytes are written in one piece, without the copy through the buffer.
    if (const auto* data = static_cast<const unsigned char*>(src.getData())) {
        uint64_t pos = src.tell();
        // The fast path is taken only when the whole range lies within src.size(); e.g. position
        // 10 and size 100 on a 50-byte source fall back to the loop below.
        if (pos <= src.size() && size <= src.size() - pos) {
            return (size == 0 || write(data + pos, size)) && src.seek(pos + size);
        }
    }
    unsigned char buf[kPiece];
    while (size > 0) {
        uint32_t n = std::min(size, kPiece);
        uint32_t got = 0;
        // A short read fails the copy; bytes already written stay written.
        if (!src.read(buf, n, &got) || got != n)
            return false;
        if (!write(buf, n))
            return false;
        size -= n;
    }
    return true;
}

bool Stream::writeZeros(uint32_t size) {
    unsigned char buf[kPiece] = {};
    while (size > 0) {
        uint32_t n = std::min(size, kPiece);
        if (!write(buf, n))
            return false;
        size -= n;
    }
    return true;
}

bool Stream::readExactly(void* buf, uint32_t size) {
    uint32_t got = 0;
    return size == 0 || (read(buf, size, &got) && got == size);
}

bool Stream::readAll(std::string& out) {
    uint64_t total = size();
    uint64_t pos = tell();
    uint64_t left = total > pos ? total - pos : 0;
    if (left >= UINT32_MAX)
        return false;
    // out always ends with one extra '\0' after the data: 10 bytes left gives 11 characters, and a
    // short read of 7 then leaves 8.
    out.assign(static_cast<size_t>(left) + 1, '\0');
    if (left == 0)
        return true;
    uint32_t got = 0;
    bool ok = read(out.data(), static_cast<uint32_t>(left), &got);
    out.resize(got + 1);
    return ok;
}
