#pragma once

#include <memory>
#include <optional>

#include "kernel/StrongHash.h"
#include "launcher/update/UpdateContext.h"
#include "launcher/update/xRemoteReader.h"
#include "pack/PackManifest.h"
#include "pack/SubHead.h"
#include "pack/xInPack.h"
#include "pack/xOutPack.h"

// Brings one file of the patch file list up to date: compares the local copy with the pack
// on the patch server, queues one download per entry that differs, checks each downloaded
// record and stores it. Analyse runs on the update thread; verifyRecord on a download thread
// (which fetches the records with its own downloader); write on the write thread.
class xPackUpdater {
public:
    // localReadWriter carries the local pack's bytes; it belongs to the subclass.
    xPackUpdater(const UpdateContext& context, xPackReadWriter& localReadWriter);
    virtual ~xPackUpdater();
    xPackUpdater(const xPackUpdater&) = delete;
    xPackUpdater& operator=(const xPackUpdater&) = delete;

    // Stores the list path; a ".pak" opens (or creates) the local pack below the installation.
    void SetEntry(const String& path);
    void SetPatchDir(const String& dir) { m_patchDir = dir; }
    void SetSize(uint32_t size) { m_size = size; }
    void SetCode(uint32_t code) { m_code = code; }
    // The hash of the pack's manifest named by the list, if it names one.
    void SetManifestHash(const std::optional<StrongHash::Digest>& hash) { m_manifestHash = hash; }
    // Points the remote reader at the patch server.
    bool SetupRemote(const String& baseUrl, const String& backupText, uint16_t port);

    virtual bool initNames() { return true; }
    virtual bool IsUpToDate() { return false; }
    // Opens and checks the remote pack, reads its names, and queues what differs.
    void Analyse();

    // The path (below the patch server's address) that records of this file are fetched
    // from, with the file's version key: "<dir>/<path>?%08x".
    String recordRequestPath() const;
    // Where a record too large to hold in memory waits for the writer: beside the file, named
    // by the record ("<path>.<hash>" with kIncomingExtension).
    String incomingPath(uint32_t hash) const;
    static constexpr char16_t kIncomingExtension[] = u".incoming";
    // Checks a downloaded record against its directory entry and, with a publisher key, against
    // the manifest's strong hash.
    bool verifyRecord(Stream& record, const xFileIndex& fi);
    // Stores one checked record. False when it could not be stored.
    virtual bool write(Stream& record, const xFileIndex& fi) = 0;
    // Record bytes written since the local pack's last checkpoint (write thread).
    virtual uint64_t uncommittedBytes() const { return 0; }
    // Makes what was written so far durable, so that a run that ends without closing keeps
    // it (write thread).
    virtual void Checkpoint() {}

    xInPack& remotePack() { return m_remotePack; }
    xRemoteReader& remoteReader() { return m_remote; }
    const String& path() const { return m_path; }
    uint32_t needCount() const { return m_needCount; }
    uint32_t code() const { return m_code; }

protected:
    virtual void analyseNeeds() = 0;
    virtual bool verrifyZipStream(Stream& record, const SubHead& head, const xFileIndex& fi) {
        return false;
    }
    // Notes a remote entry to download and counts it. Analyse hands the downloads over once
    // the analysis is complete, so the need count is final before any record is written.
    void queue(const xFileIndex& fi);
    // Queues the entries the local check found damaged in this pack; a damaged entry that the
    // server no longer has is skipped, one already queued is not queued twice.
    void queueDamaged(uint64_t* totalBytes);
    // Opens the remote pack and checks its directory, switching addresses while its header
    // does not match the list.
    bool openRemote();
    // The bytes from the remote pack's start that its header and directory are likely to fill.
    uint32_t directoryReadAhead();
    // The entries of the installed copy, which the remote directory is likely to resemble; 0
    // when nothing is installed.
    virtual uint32_t installedEntries() const { return m_localPack.indexCount(); }
    // With a publisher key: fetches the manifest the list names and checks that it describes
    // the remote directory. False (with a log line) otherwise; true without a key.
    bool loadManifest();
    // The remote pack opened, proven by its manifest and its names read; false (the update
    // marked incomplete) at the first step that fails.
    bool readRemote();
    // A local pack that SetEntry created, still without an entry, goes again when the
    // analysis fails: no empty pack is left where the player had none.
    void discardCreatedLocal();
    // The installation path of the local file ("\" separators).
    String localPath() const;
    // Closes both packs (the local one writes its header and directory). Every subclass calls
    // it from its destructor, while the local read-writer it owns still exists.
    void closePacks();

    const UpdateContext& m_context;
    String m_patchDir;
    String m_path;
    uint32_t m_size = 0;
    uint32_t m_code = 0;
    xRemoteReader m_remote;
    xInPack m_remotePack;
    xOutPack m_localPack;
    uint32_t m_needCount = 0;
    std::vector<IndexTriple> m_queued;  // entries queued by the last analysis
    std::optional<StrongHash::Digest> m_manifestHash;
    bool m_createdLocal = false;  // no local pack was there before SetEntry
    // Set by the analysis when a key is built in; read-only while records are downloaded.
    std::unique_ptr<PackManifest> m_manifest;
};
