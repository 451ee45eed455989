#include "pack/Crc32.h"

#include <zlib.h>

#include <algorithm>

#include "kernel/Stream.h"

namespace {
// Large pieces keep the system calls per byte low when checking whole packs.
constexpr uint32_t kPiece = 64 * 1024;
}  // namespace

uint32_t Crc32Buffer(const void* data, uint64_t len, uint32_t r) {
    if (len == 0)
        return r;
    // zlib's crc32 inverts on the way in and out; the pack checksum keeps the raw register.
    return ~static_cast<uint32_t>(
        crc32_z(~r & 0xFFFFFFFFul, static_cast<const Bytef*>(data), static_cast<z_size_t>(len)));
}

uint32_t Crc32Stream(Stream* stream, uint32_t limit, uint32_t r) {
    if (!stream)
        return r;
    uint64_t size = stream->size();
    uint64_t pos = stream->tell();
    uint64_t left = std::min<uint64_t>(size > pos ? size - pos : 0, limit);
    static thread_local unsigned char buf[kPiece];
    while (left > 0) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, kPiece));
        uint32_t got = 0;
        bool ok = stream->read(buf, n, &got);
        r = Crc32Buffer(buf, got, r);
        if (!ok || got != n)
            break;
        left -= n;
    }
    return r;
}
