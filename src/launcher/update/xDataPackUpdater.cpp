/*
 * Brings one local pack up to the remote pack entry by entry. IsUpToDate checks the local pack,
 * drops broken records and consults the damaged set; analyseNeeds queues every remote entry the
 * local pack lacks or holds differently, plus name.list and damaged entries; write stores each
 * fetched record and closes the packs after the last one. Each failed store is reported to the
 * host as an incomplete update and a local failure; a checkpoint failure is reported once the same
 * way.
 */
#include "launcher/update/xDataPackUpdater.h"

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/UpdateHost.h"
#include "pack/Crc32.h"
#include "pack/NameHash.h"
#include "pack/PackFormat.h"

bool xDataPackUpdater::IsUpToDate() {
    // The check runs first, so a pack already listed as damaged still has its broken records
    // dropped.
    bool sound = m_localPack.checkAll();
    if (!sound) {
        LogErrorW(u" name=%s count=%u code=%x localcode=%x localcalc=%x", m_path,
                  m_localPack.indexCount(), m_code, m_localPack.getHead().xorCode,
                  m_localPack.calcXor());
        dropBrokenRecords();
        m_localPack.markDirty();
    }
    if (m_context.damaged.Contains(m_path))
        return false;
    // A sound pack is current only when its header's xorCode equals the list's code m_code.
    return sound && m_localPack.getHead().xorCode == m_code;
}

void xDataPackUpdater::dropBrokenRecords() {
    // A pack that fails its check ended uncleanly: no entry is trusted without its checksum.
    std::vector<uint32_t> broken;
    // Hashes are collected first and removed afterwards, so the index is not changed while
    // forEachIndex walks it.
    m_localPack.forEachIndex([&](const xFileIndex& fi) {
        if (!m_localPack.recordIntact(fi))
            broken.push_back(fi.hash);
    });
    for (uint32_t hash : broken) m_localPack.remove(hash);
}

void xDataPackUpdater::analyseNeeds() {
    std::vector<IndexTriple> needed, localOnly;
    m_remotePack.compareIndex(&m_localPack, needed, localOnly);
    // Entries only the local pack has are removed, so its index ends up matching the remote one.
    for (const IndexTriple& t : localOnly) m_localPack.remove(t.hash);
    uint64_t total = 0;
    for (const IndexTriple& t : needed) {
        const xFileIndex* fi = m_remotePack.findIndex(t.hash);
        // A needed hash missing from the remote index is skipped: neither counted nor queued.
        if (!fi)
            continue;
        total += fi->size;
        queue(*fi);
    }
    // The comparison leaves name.list out, yet it is part of the served pack: without it the
    // local header would never match the list's code, and every start would read the
    // remote directory again.
    const xFileIndex* remoteNames = m_remotePack.findIndex(pack::kNameListHash);
    const xFileIndex* localNames = m_localPack.findIndex(pack::kNameListHash);
    // name.list is queued when the remote has one the local lacks or holds with another triple; a
    // local one is removed when the remote has none.
    if (remoteNames && (!localNames || !(localNames->triple() == remoteNames->triple()))) {
        total += remoteNames->size;
        queue(*remoteNames);
    } else if (!remoteNames && localNames) {
        m_localPack.remove(pack::kNameListHash);
    }
    queueDamaged(&total);
    if (m_needCount != 0) {
        LogInfoW(u"pack:%s count:%u need update:%u files size:%llu", m_remote.getName(),
                 m_remotePack.indexCount(), m_needCount, total);
    }
    LogInfoW(u"%s nCount=%d fNeedUpdate=%llu", m_path, m_needCount, total);
}

bool xDataPackUpdater::verrifyZipStream(Stream& record, const SubHead& head, const xFileIndex& fi) {
    // The crc runs over head.zipSize bytes of the record from pack::kCrcStart and must equal the
    // index's crc.
    uint32_t crc = Crc32Stream(&record, head.zipSize, pack::kCrcStart);
    if (crc != fi.crc) {
        LogErrorW(u"xOutpack::verrifyZipStream()crc=%x != fi.crc=%x failured", crc, fi.crc);
        return false;
    }
    return true;
}

bool xDataPackUpdater::write(Stream& record, const xFileIndex& fi) {
    Status stored = m_localPack.addFileData(fi, record);
    bool ok = stored.ok();
    if (!ok) {
        m_context.host.MarkUpdateIncomplete(u"record not stored in " + m_path + u": " +
                                            stored.toString());
        m_context.host.ReportLocalFailure(m_path, stored);
    }
    // Counted for failed stores too, so the packs still close once every queued record came back.
    if (++m_written == m_needCount) {
        m_remotePack.close();
        m_localPack.close();
        m_remote.close();
        checkCommitted();
    }
    return ok;
}

void xDataPackUpdater::Checkpoint() {
    m_localPack.checkpoint();
    checkCommitted();
}

void xDataPackUpdater::checkCommitted() {
    // m_reportedUncommitted limits the report to the first failure, however many checkpoints
    // follow.
    if (!m_localPack.checkpointFailure().ok() && !m_reportedUncommitted) {
        m_reportedUncommitted = true;
        m_context.host.MarkUpdateIncomplete(u"progress not stored in " + m_path + u": " +
                                            m_localPack.checkpointFailure().toString());
        m_context.host.ReportLocalFailure(m_path, m_localPack.checkpointFailure());
    }
}
