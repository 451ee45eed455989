#include "launcher/update/xTaskManager.h"

#include "kernel/Log.h"
#include "kernel/MemoryBlocksStream.h"
#include "kernel/MemoryStream.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/update/xPackUpdater.h"
#include "pack/PackCompaction.h"
#include "pack/xWinInPack.h"

class xTaskManager::WriteTask : public ThreadPool::Task {
public:
    WriteTask(xPackUpdater* updater, const IndexTriple& entry, std::unique_ptr<Stream> record,
              xTaskManager& manager)
        : m_updater(updater), m_entry(entry), m_record(std::move(record)), m_manager(manager) {}

    void run() override {
        m_record->seek(0);
        if (const xFileIndex* fi = m_updater->remotePack().findIndex(m_entry.hash)) {
            m_updater->write(*m_record, *fi);
        }
        m_record.reset();
        m_manager.m_writtenBytes += m_entry.size;
        ++m_manager.m_writtenEntries;
        m_manager.m_pendingWriteBytes -= m_entry.size;
        m_manager.writerProgressed();
        m_manager.entryDone();
    }

private:
    xPackUpdater* m_updater;
    IndexTriple m_entry;
    std::unique_ptr<Stream> m_record;
    xTaskManager& m_manager;
};

class xTaskManager::DownloadTask : public ThreadPool::Task {
public:
    DownloadTask(xPackUpdater* updater, const IndexTriple& entry, uint32_t attempt,
                 DownloadSlot& slot)
        : m_updater(updater), m_entry(entry), m_attempt(attempt), m_slot(slot) {}

    void run() override {
        xTaskManager& manager = *m_slot.manager;
        if (manager.stopping())
            return;
        const xFileIndex* fi = m_updater->remotePack().findIndex(m_entry.hash);
        if (!fi) {
            giveUp(manager);
            return;
        }
        if (fi->size == 0)
            return;  // queued nothing
        // One buffer of exactly the record's size, so what is counted as pending is what is
        // held; a large record grows block by block as its bytes arrive instead.
        if (m_entry.size <= kSingleBufferLimit) {
            m_record = std::make_unique<MemoryStream>(m_entry.size, 0u);
        } else {
            m_record = std::make_unique<MemoryBlocksStream>();
        }
        if (m_updater->downloadRecord(fi, *m_record, m_slot.downloader) != m_entry.size) {
            LogErrorA("download hash:%x size:%d crc:%x failure", m_entry.hash, m_entry.size,
                      m_entry.crc);
            failed(manager);
            return;
        }
        m_record->seek(0);
        if (!m_updater->verifyRecord(*m_record, *fi)) {
            LogErrorA("verify hash:%x size:%d crc:%x failure", m_entry.hash, m_entry.size,
                      m_entry.crc);
            // The address served a record that does not check: try the next one.
            m_slot.downloader.Close();
            if (m_slot.downloader.GetAutoSwitch())
                m_slot.downloader.SwitchToNextAddress();
            failed(manager);
            return;
        }
        m_record->seek(0);
        manager.waitForWriter();
        if (manager.stopping())
            return;
        manager.m_pendingWriteBytes += m_entry.size;
        m_slot.queuedBytes -= m_entry.size;
        manager.m_writePool.addTask(
            new WriteTask(m_updater, m_entry, std::move(m_record), manager));
    }

private:
    void failed(xTaskManager& manager) {
        if (manager.stopping())
            return;
        if (m_attempt + 1 >= kMaxAttempts) {
            giveUp(manager);
            return;
        }
        LogErrorA("download hash:%x size:%d crc:%x failure retry:%d", m_entry.hash, m_entry.size,
                  m_entry.crc, m_attempt);
        m_slot.queuedBytes -= m_entry.size;
        manager.queueDownload(m_updater, m_entry, m_attempt + 1, m_slot);
    }

    void giveUp(xTaskManager& manager) {
        m_slot.queuedBytes -= m_entry.size;
        manager.m_failedBytes += m_entry.size;
        manager.entryDone();
    }

    xPackUpdater* m_updater;
    IndexTriple m_entry;
    uint32_t m_attempt;
    DownloadSlot& m_slot;
    std::unique_ptr<Stream> m_record;
};

class xTaskManager::RepairTask : public ThreadPool::Task {
public:
    RepairTask(String path, xTaskManager& manager) : m_path(std::move(path)), m_manager(manager) {}

    void run() override {
        pack::compactPack(m_path, [this](const xFileIndex& fi) {
            if (m_manager.stopping())
                return false;
            m_manager.m_repairDone += fi.size;
            m_manager.reportRepairProgress();
            return true;
        });
        // The game starts when the compaction has ended, whether or not it succeeded: a pack
        // that could not be compacted is still a sound pack.
        if (!m_manager.stopping())
            m_manager.m_host.OnRepairFinished();
    }

private:
    String m_path;
    xTaskManager& m_manager;
};

xTaskManager::xTaskManager(UpdateHost& host) : m_host(host) {
    for (auto& slot : m_slots) slot.manager = this;
}

xTaskManager::~xTaskManager() {
    Shutdown();
}

void xTaskManager::Reset() {
    for (auto& slot : m_slots) {
        slot.pool.stop(false);
        slot.queuedBytes = 0;
        slot.downloader.SetAbort(false);
    }
    m_writePool.stop(false);
    m_totalBytes = 0;
    m_writtenBytes = 0;
    m_writtenEntries = 0;
    m_failedBytes = 0;
    m_repairTotal = 0;
    m_repairDone = 0;
    m_pendingWriteBytes = 0;
    m_finished = false;
    m_allQueued = false;
    m_stopping = false;
}

void xTaskManager::SetupSlots(const String& primary, const String& backupText, uint16_t port) {
    for (auto& slot : m_slots) {
        slot.downloader.SetAddresses(primary, backupText.split(u';'), port);
        slot.downloader.SetRetryObserver([this](int32_t failures, const String& address) {
            m_host.OnDownloadRetry(failures, address);
        });
        slot.downloader.ConnectFirstReachable();
    }
}

void xTaskManager::AddDownload(xPackUpdater* updater, const IndexTriple& entry) {
    DownloadSlot* best = &m_slots[0];
    for (auto& slot : m_slots) {
        if (slot.queuedBytes < best->queuedBytes)
            best = &slot;
    }
    queueDownload(updater, entry, 0, *best);
    m_totalBytes += entry.size;
}

void xTaskManager::queueDownload(xPackUpdater* updater, const IndexTriple& entry, uint32_t attempt,
                                 DownloadSlot& slot) {
    slot.queuedBytes += entry.size;
    slot.pool.addTask(new DownloadTask(updater, entry, attempt, slot));
}

void xTaskManager::Begin() {
    for (auto& slot : m_slots) slot.pool.start(1);
    m_writePool.start(1);
}

void xTaskManager::Start() {
    Begin();
    // Set before the test, as entryDone counts before it tests the flag: of two threads
    // finishing together at least one sees both, and m_finished lets only one report.
    m_allQueued = true;
    if (m_writtenBytes + m_failedBytes >= m_totalBytes && !m_finished.exchange(true)) {
        m_host.OnUpdateFinished();
    } else {
        reportDownloadProgress();
    }
}

void xTaskManager::AddRepair(const String& packPath) {
    xWinInPack pack;
    if (pack.open(packPath))
        m_repairTotal += pack.getTotalSize();
    m_writePool.start(1);  // already running after an update; started for a lone compaction
    m_writePool.addTask(new RepairTask(packPath, *this));
}

void xTaskManager::Shutdown() {
    m_stopping = true;
    for (auto& slot : m_slots) slot.downloader.SetAbort(true);
    { MutexLock guard(m_pauseMutex); }
    m_pauseWake.notifyAll();
    for (auto& slot : m_slots) slot.pool.stop(false);
    m_writePool.stop(false);
}

void xTaskManager::entryDone() {
    // While packs are still being analysed the analysis shows its own progress.
    if (!m_allQueued)
        return;
    // The last entry's progress is shown too, so the front end ends on the whole count.
    reportDownloadProgress();
    if (m_writtenBytes + m_failedBytes >= m_totalBytes && !m_finished.exchange(true)) {
        m_host.OnUpdateFinished();
    }
}

void xTaskManager::waitForWriter() {
    MutexLock lock(m_pauseMutex);
    if (m_pendingWriteBytes <= kPauseAbove)
        return;
    while (m_pendingWriteBytes >= kResumeBelow && !m_stopping) m_pauseWake.wait(m_pauseMutex);
}

void xTaskManager::writerProgressed() {
    if (m_pendingWriteBytes >= kResumeBelow)
        return;
    // Taking the mutex orders this wake-up after a waiter's test of the amount.
    { MutexLock guard(m_pauseMutex); }
    m_pauseWake.notifyAll();
}

void xTaskManager::DescribeProgress(uint64_t done, uint64_t total, const char16_t* megabytesFormat,
                                    const char16_t* bytesFormat, int32_t& percent, String& text,
                                    bool& any) {
    any = false;
    if (total > 1048576) {
        uint64_t d = done >> 20, t = total >> 20;
        if (t == 0)
            return;
        percent = static_cast<int32_t>(d * 100 / t);
        text = String::format(megabytesFormat, d, t);
    } else {
        if (total == 0)
            return;
        percent = static_cast<int32_t>(done * 100 / total);
        text = String::format(bytesFormat, done, total);
    }
    any = true;
}

void xTaskManager::reportDownloadProgress() {
    int32_t percent = 0;
    String text;
    bool any = false;
    DescribeProgress(m_writtenBytes, m_totalBytes, u"完成:%dMB/%dMB", u"完成:%dByte/%dByte",
                     percent, text, any);
    if (any)
        m_host.SetProgress(percent, text, true);
}

void xTaskManager::reportRepairProgress() {
    int32_t percent = 0;
    String text;
    bool any = false;
    DescribeProgress(m_repairDone, m_repairTotal, u"修復:%dMB/%dMB", u"修復:%dByte/%dByte", percent,
                     text, any);
    if (any)
        m_host.SetProgress(percent, text, true);
}
