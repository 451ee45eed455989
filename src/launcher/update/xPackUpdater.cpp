/*
 * Drives one patch-list entry through analysis. SetEntry opens the local pack, SetupRemote points
 * the remote reader at the server, and Analyse opens the remote pack, checks its header and
 * directory against the list, proves it by its manifest when a key is built in, reads its names
 * and hands what analyseNeeds queued to the task manager in one call. Each downloaded record then
 * passes verifyRecord before the subclass's write stores it. closePacks ends the remote and local
 * packs together.
 */
#include "launcher/update/xPackUpdater.h"

#include <algorithm>
#include <unordered_set>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/MemoryBlocksStream.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/ListTrust.h"
#include "launcher/update/RequestKeySource.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/update/UpdateOptions.h"
#include "launcher/update/xTaskManager.h"
#include "net/DownloadSink.h"
#include "net/DownloadText.h"
#include "net/IFileDownload.h"
#include "pack/Crc32.h"
#include "pack/NameHash.h"
#include "pack/PackFormat.h"
#include "pack/PackJournal.h"

namespace {
// Address switches allowed after a header mismatch: with 5, the header is checked after the first
// open and after up to five reopens, six times in all, before the pack is reported as not matching
// the list.
constexpr int kMaxHeaderSwitches = 5;
}

xPackUpdater::xPackUpdater(const UpdateContext& context, xPackReadWriter& localReadWriter)
    : m_context(context),
      m_remote(context.keys),
      m_remotePack(&m_remote),
      m_localPack(&localReadWriter) {}

xPackUpdater::~xPackUpdater() = default;

void xPackUpdater::closePacks() {
    m_remotePack.close();
    // Closing writes the local header and directory, so a pack whose last records never
    // arrived is still left sound.
    if (m_localPack.getReadWriter()->isOpen())
        m_localPack.close();
    // Closing the reader last resets its size, position and held bytes.
    m_remote.close();
}

String xPackUpdater::localPath() const {
    // No separator is inserted: "a/b.pak" under installDir "C:\Game\" gives "C:\Game\a\b.pak", so
    // installDir must end in one.
    String rel = m_path;
    rel.replace(u'/', u'\\');
    return m_context.options.installDir + rel;
}

void xPackUpdater::SetEntry(const String& path) {
    m_path = path;
    if (m_path.endsWith(u".pak")) {
        // Taken before open because open creates a missing file; discardCreatedLocal relies on
        // this flag to delete only what this entry made.
        m_createdLocal = !fileExists(localPath());
        if (m_localPack.open(localPath())) {
            m_localPack.removeDuplicates();
        } else {
            // The pack stays closed, and Analyse later reports the failure instead of fetching
            // records.
            LogErrorW(u"open local pack %s failured", localPath());
        }
    }
}

void xPackUpdater::discardCreatedLocal() {
    if (!m_createdLocal || !m_localPack.getReadWriter()->isOpen() || m_localPack.indexCount() != 0)
        return;
    m_localPack.close();
    LogInfoW(u"remove %s", localPath());
    deleteFile(localPath());
    // The pack's journal goes with it, so no stray journal remains.
    deleteFile(pack::journalPath(localPath()));
}

bool xPackUpdater::SetupRemote(const String& baseUrl, const String& backupText, uint16_t port) {
    return m_remote.Setup(baseUrl, backupText, port, m_patchDir, m_size);
}

uint32_t xPackUpdater::directoryReadAhead() {
    // As many entries as are installed and some to spare for what a new version adds; with
    // nothing installed, the largest directory there can be.
    uint32_t local = installedEntries();
    // With 100 installed entries: 100 + 12 + 16 = 128 entries, read as kHeadSize + 128 *
    // kIndexEntrySize bytes; the reader caps this again at its kMaxReadAhead.
    uint32_t entries =
        local == 0 ? pack::kMaxIndexCount : std::min(pack::kMaxIndexCount, local + local / 8 + 16);
    return pack::kHeadSize + entries * pack::kIndexEntrySize;
}

bool xPackUpdater::openRemote() {
    // The header and the directory in one round trip when the guess holds, two otherwise.
    m_remote.SetReadAhead(directoryReadAhead());
    if (!m_remotePack.open(m_path)) {
        LogErrorW(u"open:%s%s failured", m_patchDir, m_path);
        m_context.host.MarkUpdateIncomplete(u"remote pack cannot be opened: " + m_path);
        return false;
    }
    // The directory of a pack from the network is untrusted: every number is checked before
    // an entry is queued or a record is read at its offset.
    auto trusted = [&] {
        // The header must carry the list's code, the computed xor must equal it, and the directory
        // read must hold as many entries as the header claims.
        const xPakHead& head = m_remotePack.getHead();
        if (head.xorCode != m_code || m_remotePack.calcXor() != head.xorCode ||
            m_remotePack.indexCount() != head.count) {
            return false;
        }
        std::unordered_set<uint32_t> hashes;
        bool sound = true;
        // A duplicate hash, a record shorter than a sub-header, or one reaching past the size the
        // list announces rejects the whole directory.
        m_remotePack.forEachIndex([&](const xFileIndex& fi) {
            if (!hashes.insert(fi.hash).second || fi.size < pack::kSubHeadSize ||
                fi.recordPos() + fi.size > m_size) {
                sound = false;
            }
        });
        return sound;
    };
    AutoSwitchDownload& downloader = m_remote.downloader();
    for (int attempt = 0; !trusted(); ++attempt) {
        if (attempt == kMaxHeaderSwitches) {
            LogErrorW(u"file head of %s\\%s still differs from the list", m_patchDir, m_path);
            m_context.host.MarkUpdateIncomplete(u"remote pack does not match the list: " + m_path);
            return false;
        }
        LogErrorW(u"file head of %s\\%s error", m_patchDir, m_path);
        // Without auto-switch the same address is simply reopened.
        downloader.Close();
        if (downloader.GetAutoSwitch())
            downloader.SwitchToNextAddress();
        if (!m_remotePack.open(m_path)) {
            LogErrorW(u"open:%s%s failured", m_patchDir, m_path);
            m_context.host.MarkUpdateIncomplete(u"remote pack cannot be opened: " + m_path);
            return false;
        }
    }
    return true;
}

bool xPackUpdater::loadManifest() {
    // Cleared first so that a failed or keyless load leaves no manifest from an earlier analysis
    // for verifyRecord to use.
    m_manifest.reset();
    if (!m_context.host.GetListTrust().KeyBuiltIn())
        return true;
    if (!m_manifestHash) {
        LogErrorW(u"%s has no manifest in the signed list", m_path);
        return false;
    }
    String request = String::format(u"%s/%s%s?%08x", m_patchDir, m_path,
                                    String::fromUtf8(PackManifest::kExtension),
                                    m_context.keys.RequestKey(m_path));
    // Backslashes in the directory or path become URL slashes.
    request.replace(u'\\', u'/');
    std::string text;
    if (!downloadText(m_remote.downloader(), request, PackManifest::kMaxTextSize, text)) {
        LogErrorW(u"manifest of %s cannot be fetched", m_path);
        return false;
    }
    auto manifest = std::make_unique<PackManifest>();
    // The hash is compared before parsing, so text the signed list does not name is never parsed.
    if (StrongHash::of(text) != *m_manifestHash || !PackManifest::parse(text, *manifest)) {
        LogErrorW(u"manifest of %s does not match the list", m_path);
        return false;
    }
    if (!manifest->describes(m_remotePack)) {
        LogErrorW(u"directory of %s does not match its manifest", m_path);
        return false;
    }
    m_manifest = std::move(manifest);
    return true;
}

bool xPackUpdater::readRemote() {
    if (!openRemote())
        return false;
    if (!loadManifest()) {
        m_context.host.MarkUpdateIncomplete(u"remote pack not proven by its manifest: " + m_path);
        return false;
    }
    // Whatever reads the name list does it in one round trip (none when the directory's
    // read ahead already holds it).
    const xFileIndex* names = m_remotePack.findIndex(pack::kNameListHash);
    // With no name-list entry this is 0 and initNames reads exactly what it asks for.
    m_remote.SetReadAhead(names ? names->size : 0);
    bool named = initNames();
    // Held bytes are dropped before record downloads start.
    m_remote.StopReadAhead();
    if (!named) {
        LogErrorW(u"init name file of:%s%s failured", m_patchDir, m_path);
        m_context.host.MarkUpdateIncomplete(u"names unreadable: " + m_path);
    }
    return named;
}

void xPackUpdater::Analyse() {
    // Reset so that a repeated analysis starts from an empty queue.
    m_needCount = 0;
    m_queued.clear();
    // Records for a pack that cannot be written would be fetched only to be thrown away.
    if (m_path.endsWith(u".pak") && !m_localPack.getReadWriter()->isOpen()) {
        Status cause = m_localPack.getReadWriter()->status();
        m_context.host.MarkUpdateIncomplete(u"local pack cannot be opened: " + m_path);
        m_context.host.ReportLocalFailure(
            localPath(), cause.ok() ? Status::IOError(u"cannot open " + localPath()) : cause);
        return;
    }
    if (!readRemote()) {
        // Only an empty pack that SetEntry created is removed; an installed pack is left as it
        // was.
        discardCreatedLocal();
        return;
    }
    analyseNeeds();
    // Handed over only after analyseNeeds finishes, so needCount is final before any record is
    // written.
    m_context.tasks.AddDownloads(this, m_queued);
}

void xPackUpdater::queue(const xFileIndex& fi) {
    LogInfoW(u"%s need update hash:%x crc:%x size:%u", m_path, fi.hash, fi.crc, fi.size);
    m_queued.push_back(fi.triple());
    ++m_needCount;
}

void xPackUpdater::queueDamaged(uint64_t* totalBytes) {
    for (const IndexTriple& damaged : m_context.damaged.Entries(m_path)) {
        const xFileIndex* fi = m_remotePack.findIndex(damaged.hash);
        if (!fi) {
            LogInfoW(u"%s damaged hash:%x is no longer on the server", m_path, damaged.hash);
            continue;
        }
        // A linear search of the queue, so a damaged entry that the analysis already queued is
        // neither counted nor queued twice.
        bool queued = std::any_of(m_queued.begin(), m_queued.end(),
                                  [&](const IndexTriple& t) { return t.hash == fi->hash; });
        if (queued)
            continue;
        // totalBytes may be null when the caller keeps no total.
        if (totalBytes)
            *totalBytes += fi->size;
        queue(*fi);
    }
}

String xPackUpdater::incomingPath(uint32_t hash) const {
    // Hash 0x1a2b gives "<localPath>.00001a2b.incoming".
    return localPath() + String::format(u".%08x", hash) + kIncomingExtension;
}

String xPackUpdater::recordRequestPath() const {
    String request =
        String::format(u"%s/%s?%08x", m_patchDir, m_path, m_context.keys.RequestKey(m_path));
    request.replace(u'\\', u'/');
    return request;
}

bool xPackUpdater::verifyRecord(Stream& record, const xFileIndex& fi) {
    // The entry's size comes first; the sub-header's own size claim is compared to it after
    // decoding.
    if (record.size() != fi.size) {
        LogErrorW(u"record of hash:%x has %llu bytes, not %u", fi.hash, record.size(), fi.size);
        return false;
    }
    uint8_t raw[pack::kSubHeadSize];
    uint32_t got = 0;
    if (!record.seek(0) || !record.read(raw, pack::kSubHeadSize, &got) ||
        got != pack::kSubHeadSize) {
        LogErrorA("read subhead error");
        return false;
    }
    SubHead head = SubHead::decode(raw);
    std::string name(head.nameLen, '\0');
    // Leaves the stream just past the name, where the payload starts.
    if (head.nameLen && (!record.read(name.data(), head.nameLen, &got) || got != head.nameLen)) {
        LogErrorA("read filename error");
        return false;
    }
    LogInfoW(u"xOutpack::verify()namesize=%d name %s", head.nameLen, String::fromAnsi(name));
    if (head.recordSize() != fi.size) {
        LogErrorW(u"useSize=%llu != fi.size=%u", head.recordSize(), fi.size);
        return false;
    }
    // The manifest check may move the stream, hence the seek past header and name that follows.
    if (m_manifest && !m_manifest->checkRecord(fi, record)) {
        LogErrorW(u"record of hash:%x in %s does not match its manifest", fi.hash, m_path);
        return false;
    }
    if (!record.seek(pack::kSubHeadSize + head.nameLen))
        return false;
    switch (fi.type) {
        case pack::kTypeCompressed:
            // The base class rejects every compressed record; only a subclass can accept them.
            return verrifyZipStream(record, head, fi);
        case pack::kTypeStored: {
            // A stored record must have equal packed and unpacked sizes before its CRC is taken
            // over zipSize bytes.
            if (head.zipSize != head.unzipSize)
                return false;
            uint32_t crc = Crc32Stream(&record, head.zipSize, pack::kCrcStart);
            if (crc != fi.crc) {
                LogErrorW(u" UnZipStream crc=%x != fi.crc=%x", crc, fi.crc);
                return false;
            }
            return true;
        }
        case pack::kTypeEmpty:
            // An empty record needs no payload check beyond the header checks above.
            return true;
        default:
            // An unknown type is rejected.
            return false;
    }
}
