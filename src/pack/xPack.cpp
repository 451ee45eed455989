/*
 * Holds the reading side that every pack shares: bounded positional reads, loading the header and
 * directory, and checks and comparisons over the directory that a derived class keeps. Every read
 * passes through readFrom, which tests the range against the stream length first. readDirectory
 * hands the decoded entries to setDirectory, and from then on findIndex and forEachIndex feed the
 * other methods.
 */
#include "pack/xPack.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "pack/Crc32.h"
#include "pack/NameHash.h"

using namespace pack;

void xPack::close() {
    m_readWriter->close();
}

bool xPack::isValid() {
    return m_readWriter->isOpen() && m_head.isValid();
}

bool xPack::readFrom(Stream& stream, void* buf, uint64_t pos, uint32_t size) {
    uint64_t total = stream.size();
    // pos is tested first so that total - pos cannot wrap; e.g. total 100, pos 90, size 20 fails
    // because 20 > 10.
    if (pos > total || size > total - pos)
        return false;
    if (size == 0)
        return true;
    uint32_t got = 0;
    return stream.seek(pos) && stream.read(buf, size, &got) && got == size;
}

bool xPack::read(void* buf, uint64_t pos, uint32_t size) {
    return readFrom(*m_readWriter, buf, pos, size);
}

uint64_t xPack::getSize() {
    return m_readWriter->size();
}

bool xPack::readDirectory() {
    uint8_t raw[kHeadSize];
    if (!read(raw, 0, kHeadSize))
        return false;
    m_head = xPakHead::decode(raw);
    if (!m_head.isValid()) {
        setDirectory({});
        return false;
    }
    std::vector<uint8_t> bytes(size_t{m_head.count} * kIndexEntrySize);
    if (!read(bytes.data(), kHeadSize, static_cast<uint32_t>(bytes.size()))) {
        // Nothing of a partly read directory can be trusted.
        setDirectory({});
        return true;
    }
    std::vector<xFileIndex> entries(m_head.count);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = xFileIndex::decode(bytes.data() + i * kIndexEntrySize);
    // touch() runs only after a complete directory has been read, and before the derived class
    // takes the entries.
    touch();
    setDirectory(std::move(entries));
    return true;
}

bool xPack::getFileName(uint32_t hash, SubHead& head, String& out) {
    const xFileIndex* found = findIndex(hash);
    if (!found)
        return false;
    const xFileIndex fi = *found;
    uint8_t raw[kSubHeadSize];
    // The whole record must lie inside the pack before even its sub-head is read.
    if (fi.recordPos() + fi.size > getSize() || !read(raw, fi.recordPos(), kSubHeadSize))
        return false;
    head = SubHead::decode(raw);
    // The record size that the sub-head implies must equal the entry's size, or the name is not
    // read.
    if (head.recordSize() != fi.size)
        return false;
    std::string name(head.nameLen, '\0');
    if (!read(name.data(), fi.recordPos() + kSubHeadSize, head.nameLen))
        return false;
    name.resize(std::strlen(name.c_str()));  // a name ends at its first zero byte
    out = String::fromAnsi(name);
    return true;
}

bool xPack::readRecord(const xFileIndex& fi, Stream& out) {
    constexpr uint32_t kPiece = 4096;
    uint8_t buf[kPiece];
    uint64_t pos = fi.recordPos();
    // The range is checked once here, and the loop then copies through a 4096-byte buffer; e.g.
    // 10000 bytes go as 4096, 4096 and 1808.
    if (pos + fi.size > getSize())
        return false;
    for (uint32_t left = fi.size; left > 0;) {
        uint32_t n = std::min(left, kPiece);
        if (!read(buf, pos, n) || !out.write(buf, n))
            return false;
        pos += n;
        left -= n;
    }
    return true;
}

uint64_t xPack::getTotalSize() const {
    uint64_t total = 0;
    forEachIndex([&](const xFileIndex& fi) { total += fi.size; });
    return total;
}

uint64_t xPack::getHoleSize() {
    uint64_t used = kDataStart + getTotalSize();
    uint64_t size = getSize();
    // This is clamped to 0 when the records add up to more than the pack holds beyond the data
    // start.
    return size > used ? size - used : 0;
}

uint32_t xPack::calcXor() const {
    if (indexCount() == 0)
        return kEmptyXor;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t{indexCount()} * 12);
    // The CRC runs over the entries in forEachIndex order, so the result depends on that order as
    // well as on the entries.
    forEachIndex([&](const xFileIndex& fi) {
        uint8_t raw[kIndexEntrySize];
        fi.encode(raw);
        bytes.insert(bytes.end(), raw, raw + 12);  // hash, crc and size; not offset or type
    });
    return Crc32Buffer(bytes.data(), bytes.size(), kCrcStart);
}

bool xPack::checkAll() {
    if (!m_head.isValid() || calcXor() != m_head.xorCode || indexCount() != m_head.count)
        return false;
    const uint64_t total = getSize();
    uint64_t sum = 0;
    bool ok = true;
    // forEachIndex cannot stop early, so after the first failure ok stays false and the remaining
    // entries are skipped.
    forEachIndex([&](const xFileIndex& fi) {
        if (!ok)
            return;
        // The running total must stay within the pack length too, so records that each fit but
        // together exceed it fail.
        sum += fi.size;
        uint8_t raw[kSubHeadSize];
        ok = sum <= total && fi.recordPos() < total && fi.recordPos() + fi.size <= total &&
             read(raw, fi.recordPos(), kSubHeadSize) &&
             SubHead::decode(raw).recordSize() == fi.size;
    });
    return ok;
}

void xPack::compareIndex(const xPack* other, std::vector<IndexTriple>& mine,
                         std::vector<IndexTriple>& theirs) const {
    if (!other)
        return;
    mine.clear();
    theirs.clear();
    forEachIndex([&](const xFileIndex& fi) {
        if (fi.hash != kNameListHash)
            mine.push_back(fi.triple());
    });
    // Positions in mine of each hash still listed, first first.
    std::unordered_map<uint32_t, std::vector<size_t>> where;
    // The positions are filled from the back, so back() gives each hash's earliest unmatched
    // position in mine.
    for (size_t i = mine.size(); i-- > 0;) where[mine[i].hash].push_back(i);
    std::vector<bool> dropMine(mine.size(), false);
    other->forEachIndex([&](const xFileIndex& fi) {
        if (fi.hash == kNameListHash)
            return;
        auto it = where.find(fi.hash);
        if (it == where.end() || it->second.empty()) {
            theirs.push_back(fi.triple());
            return;
        }
        // An equal entry cancels that position. An unequal one keeps mine's entry and adds nothing
        // to theirs; e.g. hash A with crc 1 here and crc 2 there stays in mine only.
        size_t pos = it->second.back();
        if (mine[pos] == fi.triple()) {
            dropMine[pos] = true;
            it->second.pop_back();
        }
    });
    size_t kept = 0;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!dropMine[i])
            mine[kept++] = mine[i];
    mine.resize(kept);
}
