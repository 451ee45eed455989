#include "pack/xInPack.h"

#include <algorithm>

#include "kernel/FileSystem.h"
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
