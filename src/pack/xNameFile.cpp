/*
 * Loads and builds a pack's name.list entry. The entry holds a head (magic, version, pair count
 * and names-area size), then count (hash, offset, length) pairs, then the names area. init reads
 * these parts in order from the pack's stream, checking each size against what the entry can hold
 * before allocating, and fills the hash-to-name map only at the end. encode lays out the same
 * format.
 */
#include "pack/xNameFile.h"

#include "kernel/Log.h"
#include "kernel/tsSafeBuffer.h"
#include "pack/NameHash.h"
#include "pack/xInPack.h"

using namespace pack;

namespace {}  // namespace

bool xNameFile::init(xInPack& pack) {
    // Cleared first, and filled only after every read succeeded, so any failure below leaves the
    // map empty.
    m_names.clear();
    const String listName = kNameListName;
    std::unique_ptr<xSubStream> stream = pack.getStream(kNameListHash);
    if (!stream) {
        LogPlainW(u"xNameFile::init getStream of " + listName + u" failured:");
        return false;
    }
    uint8_t head[kNameListHeadSize];
    if (!stream->readExactly(head, kNameListHeadSize)) {
        LogPlainW(u"xNameFile::init read head " + listName + u" failured");
        return false;
    }
    const uint32_t magic = loadU32(head), version = loadU32(head + 4), count = loadU32(head + 8),
                   namesSize = loadU32(head + 12);
    // The count is capped before it sizes the pair buffer, so a damaged head cannot ask for an
    // arbitrary allocation.
    if (magic != kNameListMagic || version != kNameListVersion || count > kMaxIndexCount) {
        LogPlainW(u"xNameFile::init read head " + listName +
                  String::format(u" magic:%x ver:%d count:%d", magic, version, count));
        return false;
    }
    tessel::SafeBuffer<NamePair> pairs(count);
    // The product is formed in size_t, so a large count does not wrap in 32 bits.
    std::vector<uint8_t> raw(size_t{count} * kNamePairSize);
    if (!stream->readExactly(raw.data(), static_cast<uint32_t>(raw.size()))) {
        LogPlainW(u"xNameFile::init read NamePair" + listName + u" failured");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + size_t{i} * kNamePairSize;
        pairs[i] = {loadU32(p), loadU32(p + 4), loadU32(p + 8)};
    }
    // The names area cannot be longer than what is left of the list.
    const uint64_t left = stream->size() - stream->tell();
    if (namesSize > left) {
        LogPlainW(u"xNameFile::init read namesize" + listName + u" failured");
        return false;
    }
    tessel::SafeBuffer<char> names(namesSize);
    if (!stream->readExactly(names.data(), namesSize)) {
        LogPlainW(u"xNameFile::init read namesize" + listName + u" failured");
        return false;
    }
    for (uint32_t i = 0; i < pairs.count(); ++i) {
        const NamePair& pair = pairs[i];
        // Summed in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass the check.
        if (uint64_t{pair.offset} + pair.length > namesSize)
            continue;  // a hostile pair; the checked buffer is for programming errors
        std::string_view name(names.data() + pair.offset, pair.length);
        // When two pairs share a hash, the later one's name is kept.
        m_names[pair.hash] = String::fromAnsi(name);
    }
    return true;
}

bool xNameFile::getName(uint32_t hash, String& out) const {
    auto it = m_names.find(hash);
    if (it == m_names.end())
        return false;
    out = it->second;
    return true;
}

std::string xNameFile::encode(const std::vector<std::pair<uint32_t, std::string>>& names) {
    std::string area;
    std::string out(kNameListHeadSize + names.size() * kNamePairSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    for (const auto& [hash, name] : names) {
        // The pairs follow the head, and p advances by one pair each turn. Each pair's offset is
        // the names-area length so far; for example, "a.txt" then "bb" get offsets 0 and 5,
        // lengths 5 and 2, and an area of 7.
        uint8_t* pair = p + kNameListHeadSize;
        storeU32(pair, hash);
        storeU32(pair + 4, static_cast<uint32_t>(area.size()));
        storeU32(pair + 8, static_cast<uint32_t>(name.size()));
        area += name;
        p += kNamePairSize;
    }
    // The head is written last, once the count and the area size are known.
    p = reinterpret_cast<uint8_t*>(out.data());
    storeU32(p, kNameListMagic);
    storeU32(p + 4, kNameListVersion);
    storeU32(p + 8, static_cast<uint32_t>(names.size()));
    storeU32(p + 12, static_cast<uint32_t>(area.size()));
    return out + area;
}
