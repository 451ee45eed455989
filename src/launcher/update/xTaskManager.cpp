#include "launcher/update/xTaskManager.h"

#include <algorithm>

#include "kernel/Log.h"
#include "kernel/MemoryBlocksStream.h"
#include "kernel/MemoryStream.h"
#include "kernel/TemporaryFileStream.h"
#include "launcher/update/RangePlan.h"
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
            m_manager.checkpointDue(m_updater);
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
    DownloadTask(xPackUpdater* updater, std::vector<IndexTriple> entries, uint32_t attempt,
                 DownloadSlot& slot)
        : m_updater(updater), m_entries(std::move(entries)), m_attempt(attempt), m_slot(slot) {}

    void run() override {
        xTaskManager& manager = *m_slot.manager;
        if (manager.stopping())
            return;
        std::vector<RangePlan::Record> records;
        for (const IndexTriple& entry : m_entries) {
            const xFileIndex* fi = m_updater->remotePack().findIndex(entry.hash);
            if (!fi) {
                giveUp(manager, entry);
                continue;
            }
            if (fi->size == 0)
                continue;  // queued nothing
            // One buffer of exactly the record's size, so what is counted as pending is
            // what is held. A larger record waits in a file beside the pack: its size comes
            // from the network, and a game's film may be larger than the memory there is.
            std::unique_ptr<Stream> buffer;
            if (fi->size <= kSingleBufferLimit)
                buffer = std::make_unique<MemoryStream>(fi->size, 0u);
            else
                buffer = incomingFile(*fi);
            records.push_back({fi->recordPos(), fi->size, buffer.get()});
            m_items.push_back({entry, fi, std::move(buffer)});
        }
        // The plan wants the records by position; keep the items in the same order.
        std::vector<size_t> order(records.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return records[a].pos < records[b].pos; });
        std::vector<RangePlan::Record> sortedRecords;
        std::vector<Item> sortedItems;
        for (size_t i : order) {
            sortedRecords.push_back(records[i]);
            sortedItems.push_back(std::move(m_items[i]));
        }
        m_items = std::move(sortedItems);
        RangePlan plan(
            std::move(sortedRecords), [&](size_t i) { arrived(manager, i); },
            [&](uint64_t bytes) { manager.m_host.AddDownloadedBytes(bytes); });
        download(manager, plan);
        if (!m_failed.empty())
            failed(manager);
    }

private:
    struct Item {
        IndexTriple entry;
        const xFileIndex* fi = nullptr;
        std::unique_ptr<Stream> record;  // null once handed to the writer
        bool bad = false;                // arrived whole but does not check
    };

    void download(xTaskManager& manager, RangePlan& plan) {
        AutoSwitchDownload& downloader = m_slot.downloader;
        LinkProfile& link = manager.m_link;
        String path = m_updater->recordRequestPath();
        for (;;) {
            // Records go to the writer while an answer arrives, so the pause for the writer
            // comes before each request; the batch's buffers are held either way.
            manager.waitForWriter();
            if (manager.stopping())
                return;
            String address = downloader.GetBaseUrl();
            LinkProfile::Asking asking = link.HowToAsk(address);
            bool several = asking == LinkProfile::Asking::Several;
            uint64_t gap = several                                 ? kPartHeadBytes
                           : asking == LinkProfile::Asking::Merged ? link.MergeGapBytes()
                                                                   : 0;
            const std::vector<ByteRange>& ranges =
                plan.Next(gap, several ? kMaxBatchRecords : 1, kMaxBatchBytes);
            if (several && ranges.size() < 2)
                link.ReleaseRanges(address);
            if (ranges.empty())
                return;
            if (ranges.size() > 1) {
                RangesResult result =
                    downloader.DownloadRanges(path, ranges, RangePlan::TakePart, &plan);
                link.Measure(downloader.LastTiming());
                link.RangesAnswered(address, result);
                if (result == RangesResult::Refused) {
                    plan.Replan();
                    continue;
                }
            } else {
                RangePlan::Single single{&plan, 0};
                downloader.DownloadRange(path, static_cast<uint32_t>(ranges[0].first),
                                         static_cast<uint32_t>(ranges[0].size),
                                         RangePlan::TakeSingle, &single);
                link.Measure(downloader.LastTiming());
            }
            noteUnfinished(plan);
        }
    }

    std::unique_ptr<Stream> incomingFile(const xFileIndex& fi) {
        auto file = std::make_unique<TemporaryFileStream>();
        String path = m_updater->incomingPath(fi.hash);
        if (file->create(path))
            return file;
        // Held in memory then, as it arrives, rather than not fetched at all.
        LogErrorW(u"cannot make %s (%s): the record waits in memory", path,
                  file->status().toString());
        return std::make_unique<MemoryBlocksStream>();
    }

    // A record of the answer under way is complete: checked and passed to the writer at
    // once, so that a run that ends (or is killed) during a long answer keeps it.
    void arrived(xTaskManager& manager, size_t i) {
        Item& item = m_items[i];
        const IndexTriple& entry = item.entry;
        item.record->seek(0);
        if (!m_updater->verifyRecord(*item.record, *item.fi)) {
            LogErrorA("verify hash:%x size:%d crc:%x failure", entry.hash, entry.size, entry.crc);
            item.bad = true;
            item.record.reset();
            return;
        }
        if (manager.stopping())
            return;
        item.record->seek(0);
        manager.m_pendingWriteBytes += entry.size;
        m_slot.queuedBytes -= entry.size;
        manager.m_writePool.addTask(
            new WriteTask(m_updater, entry, std::move(item.record), manager));
    }

    // After a request: the records of its plan that did not reach the writer are noted for
    // a retry.
    void noteUnfinished(const RangePlan& plan) {
        bool switched = false;
        for (size_t i = plan.PlannedBegin(); i < plan.PlannedEnd(); ++i) {
            Item& item = m_items[i];
            const IndexTriple& entry = item.entry;
            if (item.bad) {
                // The address served a record that does not check: try the next one.
                if (!switched) {
                    m_slot.downloader.Close();
                    if (m_slot.downloader.GetAutoSwitch())
                        m_slot.downloader.SwitchToNextAddress();
                    switched = true;
                }
                m_failed.push_back(entry);
            } else if (!plan.Complete(i)) {
                LogErrorA("download hash:%x size:%d crc:%x failure", entry.hash, entry.size,
                          entry.crc);
                m_failed.push_back(entry);
            }
        }
    }

    void failed(xTaskManager& manager) {
        if (manager.stopping())
            return;
        if (m_attempt + 1 >= kMaxAttempts) {
            for (const IndexTriple& entry : m_failed) giveUp(manager, entry);
            return;
        }
        for (const IndexTriple& entry : m_failed) {
            LogErrorA("download hash:%x size:%d crc:%x failure retry:%d", entry.hash, entry.size,
                      entry.crc, m_attempt);
            m_slot.queuedBytes -= entry.size;
        }
        manager.queueDownload(m_updater, std::move(m_failed), m_attempt + 1, m_slot);
    }

    void giveUp(xTaskManager& manager, const IndexTriple& entry) {
        m_slot.queuedBytes -= entry.size;
        manager.m_failedBytes += entry.size;
        manager.entryDone();
    }

    xPackUpdater* m_updater;
    std::vector<IndexTriple> m_entries;
    uint32_t m_attempt;
    DownloadSlot& m_slot;
    std::vector<Item> m_items;
    std::vector<IndexTriple> m_failed;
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
    m_uncommitted.clear();
    m_link.Reset();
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

xTaskManager::DownloadSlot& xTaskManager::leastQueuedSlot() {
    DownloadSlot* best = &m_slots[0];
    for (auto& slot : m_slots) {
        if (slot.queuedBytes < best->queuedBytes)
            best = &slot;
    }
    return *best;
}

void xTaskManager::AddDownload(xPackUpdater* updater, const IndexTriple& entry) {
    queueDownload(updater, {entry}, 0, leastQueuedSlot());
    m_totalBytes += entry.size;
}

void xTaskManager::AddDownloads(xPackUpdater* updater, const std::vector<IndexTriple>& entries) {
    // Neighbours on the server travel together: order by position, then cut into batches.
    std::vector<std::pair<uint64_t, IndexTriple>> byPosition;
    for (const IndexTriple& entry : entries) {
        const xFileIndex* fi = updater->remotePack().findIndex(entry.hash);
        byPosition.emplace_back(fi ? fi->recordPos() : 0, entry);
    }
    std::stable_sort(byPosition.begin(), byPosition.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<IndexTriple> batch;
    uint64_t batchBytes = 0;
    auto flush = [&] {
        if (batch.empty())
            return;
        queueDownload(updater, std::move(batch), 0, leastQueuedSlot());
        batch.clear();
        batchBytes = 0;
    };
    for (const auto& [pos, entry] : byPosition) {
        if (batch.size() == kMaxBatchRecords || batchBytes + entry.size > kMaxBatchBytes)
            flush();
        batch.push_back(entry);
        batchBytes += entry.size;
        m_totalBytes += entry.size;
    }
    flush();
}

void xTaskManager::queueDownload(xPackUpdater* updater, std::vector<IndexTriple> entries,
                                 uint32_t attempt, DownloadSlot& slot) {
    for (const IndexTriple& entry : entries) slot.queuedBytes += entry.size;
    slot.pool.addTask(new DownloadTask(updater, std::move(entries), attempt, slot));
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

void xTaskManager::checkpointDue(xPackUpdater* updater) {
    if (!m_checkpoints)
        return;
    const auto now = std::chrono::steady_clock::now();
    auto known = std::find_if(m_uncommitted.begin(), m_uncommitted.end(),
                              [&](const auto& u) { return u.first == updater; });
    if (known == m_uncommitted.end() && updater->uncommittedBytes() > 0)
        m_uncommitted.emplace_back(updater, now);
    // A pack that no longer receives records is committed too, by the writes into others.
    std::erase_if(m_uncommitted, [&](const auto& u) {
        const uint64_t pending = u.first->uncommittedBytes();
        if (pending >= kCheckpointBytes || (pending > 0 && now - u.second >= kCheckpointAfter))
            u.first->Checkpoint();
        return u.first->uncommittedBytes() == 0;
    });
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
