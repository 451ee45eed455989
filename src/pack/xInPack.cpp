/*
 * Serves a pack's entries by name hash. open reads the directory, setDirectory keeps it sorted by
 * descending hash, and findIndex binary-searches it. getStream picks a stream class from the
 * entry's type, reads the name, lets the stream load the record and marks the pack busy.
 * verifyEntry and verifyEntries check records without inflating: each applies checkRecordHead's
 * sub-head rules, then a CRC-32 over the bytes after the name. verifyEntries walks entries in file
 * order over a mapped view or 4 MiB reads, and hands records it cannot window to verifyEntry.
 */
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
    // The path is kept before the directory is read, so reopen can find the file again after an
    // idle close.
    return readDirectory();
}

void xInPack::setDirectory(std::vector<xFileIndex> entries) {
    // Sorted by descending hash to match findIndex. The stable sort keeps entries with equal
    // hashes in the order given, so a lookup finds the first of them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const xFileIndex& a, const xFileIndex& b) { return a.hash > b.hash; });
    m_index = std::move(entries);
    m_index.shrink_to_fit();
}

const xFileIndex* xInPack::findIndex(uint32_t hash) const {
    // The comparator matches the descending order, so lower_bound stops at the first entry whose
    // hash is not greater than the key. It is a match only when that hash is equal; otherwise the
    // result is null.
    auto it = std::lower_bound(m_index.begin(), m_index.end(), hash,
                               [](const xFileIndex& fi, uint32_t h) { return fi.hash > h; });
    return it != m_index.end() && it->hash == hash ? &*it : nullptr;
}

void xInPack::forEachIndex(const std::function<void(const xFileIndex&)>& fn) const {
    for (const xFileIndex& fi : m_index) fn(fi);
}

bool xInPack::reopen() {
    // The lock serialises reopening, and isOpen is checked again under it, so two threads that
    // both found the pack closed open it only once.
    std::lock_guard<std::mutex> lock(m_reopenLock);
    if (m_readWriter->isOpen())
        return true;
    if (!m_readWriter->open(m_path, xPackReadWriter::kRead))
        return false;
    debugOutput(String::format(u"reopen:%s\n", m_path));
    return true;
}

std::unique_ptr<xSubStream> xInPack::getStream(uint32_t hash, String* outName) {
    // A pack whose header did not read hands out nothing, even when its file is open.
    if (!m_head.isValid())
        return nullptr;
    if (!isValid() && !reopen())
        return nullptr;
    const xFileIndex* found = findIndex(hash);
    if (!found)
        return nullptr;
    // A copy of the entry is kept, so the stream is loaded from these values rather than through a
    // pointer into m_index.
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
        // An unknown type is refused before the record is touched. verifyEntry and verifyEntries
        // report the same entry as kUnreadable.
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
    // Marks the pack busy so cleanCache does not close the file under the new stream until the
    // next touch().
    markBusy();
    return stream;
}

namespace {

// Reads beyond one record at a time: a whole pack is checked with few system calls.
constexpr uint32_t kCheckPiece = 4u << 20;

// The rules getStream and the entry streams apply to a record, from its first bytes (at
// least its sub-head and name). *payload receives where the checked bytes begin.
xInPack::EntryCheck checkRecordHead(const xFileIndex& fi, const uint8_t* record,
                                    uint32_t* payload) {
    const SubHead head = SubHead::decode(record);
    if (head.recordSize() != fi.size)
        return xInPack::EntryCheck::kUnreadable;
    *payload = kSubHeadSize + head.nameLen;
    switch (fi.type) {
        case kTypeEmpty:
            // An empty entry has no payload to sum, so its crc must be 0. Any other crc is a
            // checksum failure, not an unreadable record.
            return fi.crc == 0 ? xInPack::EntryCheck::kIntact : xInPack::EntryCheck::kChecksum;
        case kTypeStored:
            return head.zipSize == head.unzipSize ? xInPack::EntryCheck::kIntact
                                                  : xInPack::EntryCheck::kUnreadable;
        // The compressed case repeats SubHead::inflationWithinCaps, so a record that could not
        // inflate is unreadable even when its stored bytes match the crc.
        default:
            return head.zipSize == 0 || head.unzipSize > kMaxContentSize ||
                           head.unzipSize > uint64_t{head.zipSize} * kMaxInflateRatio
                       ? xInPack::EntryCheck::kUnreadable
                       : xInPack::EntryCheck::kIntact;
    }
}

// The entry's name from its record (a name ends at its first zero byte); empty when the
// sub-head does not fit the entry.
String recordName(const xFileIndex& fi, const uint8_t* record) {
    const SubHead head = SubHead::decode(record);
    // The size check comes first. With recordSize equal to fi.size, the name lies within the bytes
    // the caller holds (at least min(fi.size, 4 MiB), and a name is at most 255 bytes).
    if (head.recordSize() != fi.size)
        return String();
    const char* name = reinterpret_cast<const char*>(record + kSubHeadSize);
    return String::fromAnsi(std::string(name, strnlen(name, head.nameLen)));
}

// A local pack file mapped for reading, released at the end of its scope.
class FileView {
public:
    explicit FileView(platform::FileHandle file) {
        // With an invalid handle no view is made and data() stays null. verifyEntries takes that
        // to mean the pack is not mapped.
        if (file != platform::kInvalidFile)
            m_data = static_cast<const uint8_t*>(platform::files().mapView(file, &m_size));
    }
    ~FileView() { platform::files().unmapView(m_data, m_size); }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    const uint8_t* data() const { return m_data; }
    uint64_t size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

bool knownType(const xFileIndex& fi) {
    return fi.type == kTypeCompressed || fi.type == kTypeStored || fi.type == kTypeEmpty;
}

}  // namespace

xInPack::EntryCheck xInPack::verifyEntry(const xFileIndex& fi, String* outName) {
    if (outName)
        outName->clear();
    // A record must hold at least a sub-head and lie wholly inside the file before anything is
    // read; a pack closed while idle is reopened first.
    if (!knownType(fi) || !m_head.isValid() || (!isValid() && !reopen()) ||
        fi.size < kSubHeadSize || fi.recordPos() + fi.size > getSize())
        return EntryCheck::kUnreadable;
    // Example: a 10 MiB record reads 4 MiB here, then 4 MiB and 2 MiB in the loop. A 300-byte
    // record is read whole and skips the loop.
    m_checkBuffer.resize(std::min(fi.size, kCheckPiece));
    uint8_t* buf = m_checkBuffer.data();
    const auto first = static_cast<uint32_t>(m_checkBuffer.size());
    if (!read(buf, fi.recordPos(), first))
        return EntryCheck::kUnreadable;
    // The name is taken before the rules are checked, so a record that fails still reports its
    // name when its sub-head fits.
    if (outName)
        *outName = recordName(fi, buf);
    uint32_t payload = 0;
    EntryCheck result = checkRecordHead(fi, buf, &payload);
    if (result != EntryCheck::kIntact || fi.type == kTypeEmpty)
        return result;
    // The first piece is summed from the payload on. first is at least payload, because fi.size
    // equals 9 + nameLen + zipSize once the head checked.
    uint32_t crc = Crc32Buffer(buf + payload, first - payload, kCrcStart);
    uint64_t pos = fi.recordPos() + first;
    for (uint32_t left = fi.size - first; left > 0;) {
        uint32_t n = std::min(left, kCheckPiece);
        if (!read(buf, pos, n))
            return EntryCheck::kUnreadable;
        crc = Crc32Buffer(buf, n, crc);
        pos += n;
        left -= n;
    }
    return crc == fi.crc ? EntryCheck::kIntact : EntryCheck::kChecksum;
}

void xInPack::verifyEntries(
    const std::function<bool(const xFileIndex&, EntryCheck, const String&)>& fn) {
    // The directory is copied and sorted by position, so reads move forward through the file.
    // Entries with equal positions keep their directory order.
    std::vector<xFileIndex> entries = m_index;
    std::stable_sort(entries.begin(), entries.end(), [](const xFileIndex& a, const xFileIndex& b) {
        return a.recordPos() < b.recordPos();
    });
    const uint64_t total = getSize();
    // A local pack is checked straight from the page cache: reading it would copy every
    // byte once more, which costs about as much as the checksum. Others are read in pieces.
    FileView view(m_readWriter->localFile());
    // The view is used only when it covers the whole file as getSize reports it; otherwise every
    // record is read.
    const bool mapped = view.data() && view.size() == total;
    const uint8_t* data = mapped ? view.data() : nullptr;
    // When mapped, the window is the whole file [0, total). Unmapped, it starts empty and is
    // filled at the first record.
    uint64_t dataPos = 0, dataSize = mapped ? total : 0;
    std::vector<uint8_t> buffer;
    for (const xFileIndex& fi : entries) {
        const uint64_t pos = fi.recordPos();
        EntryCheck result = EntryCheck::kUnreadable;
        String name;
        if (!knownType(fi) || fi.size < kSubHeadSize || pos + fi.size > total) {
            // unreadable, as getStream would find it
        } else if (!mapped && fi.size > kCheckPiece) {
            result = verifyEntry(fi, &name);
        } else {
            // A new window starts at this record and covers up to 4 MiB or the rest of the file.
            // Example: a record at 100 sizing 1000 loads [100, 100 + 4 MiB), and the following
            // records are checked from it until one ends beyond it.
            if (pos < dataPos || pos + fi.size > dataPos + dataSize) {
                buffer.resize(static_cast<size_t>(std::min<uint64_t>(kCheckPiece, total - pos)));
                const auto n = static_cast<uint32_t>(buffer.size());
                data = buffer.data();
                dataPos = pos;
                // A failed read leaves an empty window, so this record stays kUnreadable and the
                // next record tries a fresh read.
                dataSize = read(buffer.data(), pos, n) ? n : 0;
            }
            if (pos + fi.size <= dataPos + dataSize) {
                const uint8_t* record = data + (pos - dataPos);
                uint32_t payload = 0;
                result = checkRecordHead(fi, record, &payload);
                if (result == EntryCheck::kIntact && fi.type != kTypeEmpty &&
                    Crc32Buffer(record + payload, fi.size - payload, kCrcStart) != fi.crc)
                    result = EntryCheck::kChecksum;
                // In this branch the name is read only for a result other than kIntact.
                if (result != EntryCheck::kIntact)
                    name = recordName(fi, record);
            }
        }
        if (!fn(fi, result, name))
            return;
    }
}
