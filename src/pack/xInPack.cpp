#include "pack/xInPack.h"

#include <algorithm>
#include <cstring>

#include "kernel/FileSystem.h"
#include "pack/Crc32.h"
#include "pack/xSubEmptyStream.h"
#include "pack/xSubUnZipStream.h"
#include "pack/xSubZipStream.h"

using namespace pack;

bool xInPack::open(const String& path) {
    if (!m_readWriter->open(path, xPackReadWriter::kRead))
        return false;
    m_path = path;
    return readDirectory();
}

void xInPack::setDirectory(std::vector<xFileIndex> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const xFileIndex& a, const xFileIndex& b) { return a.hash > b.hash; });
    m_index = std::move(entries);
    m_index.shrink_to_fit();
}

const xFileIndex* xInPack::findIndex(uint32_t hash) const {
    auto it = std::lower_bound(m_index.begin(), m_index.end(), hash,
                               [](const xFileIndex& fi, uint32_t h) { return fi.hash > h; });
    return it != m_index.end() && it->hash == hash ? &*it : nullptr;
}

void xInPack::forEachIndex(const std::function<void(const xFileIndex&)>& fn) const {
    for (const xFileIndex& fi : m_index) fn(fi);
}

bool xInPack::reopen() {
    std::lock_guard<std::mutex> lock(m_reopenLock);
    if (m_readWriter->isOpen())
        return true;
    if (!m_readWriter->open(m_path, xPackReadWriter::kRead))
        return false;
    debugOutput(String::format(u"reopen:%s\n", m_path));
    return true;
}

std::unique_ptr<xSubStream> xInPack::getStream(uint32_t hash, String* outName) {
    if (!m_head.isValid())
        return nullptr;
    if (!isValid() && !reopen())
        return nullptr;
    const xFileIndex* found = findIndex(hash);
    if (!found)
        return nullptr;
    const xFileIndex fi = *found;
    std::unique_ptr<xSubStream> stream;
    switch (fi.type) {
        case kTypeCompressed:
            stream = std::make_unique<xSubZipStream>(*this);
            break;
        case kTypeStored:
            stream = std::make_unique<xSubUnZipStream>(*this);
            break;
        case kTypeEmpty:
            stream = std::make_unique<xSubEmptyStream>(*this);
            break;
        default:
            return nullptr;
    }
    SubHead head;
    String name;
    if (!getFileName(hash, head, name))
        return nullptr;
    stream->setName(name);
    if (outName)
        *outName = name;
    if (!stream->load(fi, head))
        return nullptr;
    markBusy();
    return stream;
}

xInPack::EntryCheck xInPack::verifyEntry(const xFileIndex& fi, String* outName) {
    // Big pieces: one read per record for all but the largest entries.
    constexpr uint32_t kPiece = 256 * 1024;
    if (outName)
        outName->clear();
    if (fi.type != kTypeCompressed && fi.type != kTypeStored && fi.type != kTypeEmpty)
        return EntryCheck::kUnreadable;
    if (!m_head.isValid() || (!isValid() && !reopen()) || fi.size < kSubHeadSize ||
        fi.recordPos() + fi.size > getSize())
        return EntryCheck::kUnreadable;
    m_checkBuffer.resize(std::min(fi.size, kPiece));
    uint8_t* buf = m_checkBuffer.data();
    uint32_t first = static_cast<uint32_t>(m_checkBuffer.size());
    if (!read(buf, fi.recordPos(), first))
        return EntryCheck::kUnreadable;
    const SubHead head = SubHead::decode(buf);
    if (head.recordSize() != fi.size)
        return EntryCheck::kUnreadable;
    const uint32_t nameEnd = kSubHeadSize + head.nameLen;
    if (outName) {
        const char* name = reinterpret_cast<const char*>(buf + kSubHeadSize);
        // a name ends at its first zero byte
        *outName = String::fromAnsi(std::string(name, strnlen(name, head.nameLen)));
    }
    switch (fi.type) {
        case kTypeEmpty:
            return fi.crc == 0 ? EntryCheck::kIntact : EntryCheck::kChecksum;
        case kTypeStored:
            if (head.zipSize != head.unzipSize)
                return EntryCheck::kUnreadable;
            break;
        default:
            if (head.zipSize == 0 || head.unzipSize > kMaxContentSize ||
                head.unzipSize > uint64_t{head.zipSize} * kMaxInflateRatio)
                return EntryCheck::kUnreadable;
    }
    uint32_t crc = Crc32Buffer(buf + nameEnd, first - nameEnd, kCrcStart);
    uint64_t pos = fi.recordPos() + first;
    for (uint32_t left = fi.size - first; left > 0;) {
        uint32_t n = std::min(left, kPiece);
        if (!read(buf, pos, n))
            return EntryCheck::kUnreadable;
        crc = Crc32Buffer(buf, n, crc);
        pos += n;
        left -= n;
    }
    return crc == fi.crc ? EntryCheck::kIntact : EntryCheck::kChecksum;
}
