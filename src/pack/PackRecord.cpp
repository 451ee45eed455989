/*
 * Builds one record. The name is converted to code page 936, the content may be zlib-compressed,
 * and the sub-head, name and payload are joined. The record comes with a directory entry holding
 * the name hash, the chosen crc, the record size, offset 0 and the type.
 */
#include "pack/PackRecord.h"

#include <zlib.h>

#include "pack/Crc32.h"
#include "pack/NameHash.h"
#include "pack/SubHead.h"

using namespace pack;

bool PackRecord::ansiName(const String& name, std::string& out) {
    out = name.toAnsi();
    // A character without a code in that page converts back differently, so the round trip refuses
    // it. The 255-byte limit matches the one-byte name length in the sub-head.
    return out.size() <= kMaxNameLen && String::fromAnsi(out) == name;
}

Status PackRecord::make(const String& name, std::string_view content, bool compress, Crc crcRule,
                        PackRecord& out) {
    std::string ansi;
    if (!ansiName(name, ansi))
        return Status::InvalidArgument(
            u"the name is longer than 255 bytes or not representable in code page 936");
    if (content.size() > kMaxContentSize)
        return Status::TooLarge(u"the content is larger than 1 GiB");
    std::string payload;
    uint8_t type = kTypeEmpty;
    if (!content.empty()) {
        type = kTypeStored;
        if (compress) {
            // compressBound gives the worst-case output size, so compress2 never runs out of room.
            uLongf packedLen = compressBound(content.size());
            std::string packed(packedLen, '\0');
            // The compressed bytes are kept only on Z_OK and when strictly smaller. For example,
            // 10 bytes that deflate to 18 stay stored.
            if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                          reinterpret_cast<const Bytef*>(content.data()), content.size(),
                          Z_DEFAULT_COMPRESSION) == Z_OK &&
                packedLen < content.size()) {
                packed.resize(packedLen);
                payload = std::move(packed);
                type = kTypeCompressed;
            }
        }
        if (type == kTypeStored)
            payload = content;
    }
    // zipSize is the payload length and unzipSize the content length; the two are equal for stored
    // entries and both 0 for empty ones.
    SubHead head{static_cast<uint8_t>(ansi.size()), static_cast<uint32_t>(payload.size()),
                 static_cast<uint32_t>(content.size())};
    uint8_t raw[kSubHeadSize];
    head.encode(raw);
    out.bytes.assign(reinterpret_cast<const char*>(raw), kSubHeadSize);
    out.bytes += ansi;
    out.bytes += payload;

    // Under Crc::Content an empty content still gets the checksum of nothing; under Crc::Payload
    // an empty entry keeps 0.
    uint32_t crc = 0;
    if (crcRule == Crc::Content)
        crc = Crc32Buffer(content.data(), content.size(), kCrcStart);
    else if (type != kTypeEmpty)
        crc = Crc32Buffer(payload.data(), payload.size(), kCrcStart);
    // The hash comes from the UTF-16 name, not its code page 936 bytes. The size is 9 plus the
    // name bytes plus the payload.
    out.index = {nameHash(name.view()), crc, static_cast<uint32_t>(out.bytes.size()), 0, type};
    return Status::OK();
}
