#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "kernel/CondVar.h"
#include "kernel/Mutex.h"
#include "kernel/ThreadPool.h"
#include "launcher/update/LinkProfile.h"
#include "net/AutoSwitchDownload.h"
#include "pack/xFileIndex.h"

class UpdateHost;
class xPackUpdater;

// Carries out what the updaters decided: downloads entry records on four download threads
// (one per slot, each with its own connection), checks them, and stores them on one write
// thread, which also runs the pack compaction. Downloads pause while more than 128 MiB wait
// for the writer and go on once less than 64 MiB do.
//
// Records of one pack travel in batches, so that a network's round trip is paid per
// request rather than per record: a batch asks for its records as several ranges of one
// request, or, from a server that refuses that, as single ranges that take in the records
// close to each other (the gap allowed follows what the link has shown: see LinkProfile).
// Each record goes to the writer as soon as its last byte arrived, while the rest of the
// answer is still coming, so a run that ends early keeps every record it received whole. A
// record that did not arrive whole, or does not check, is retried with its batch's other
// failures; the records that arrived are kept.
//
// Life of one update: Reset and SetupSlots while idle, Begin, AddDownload from the update
// thread (each updater hands over its downloads once its analysis is complete), then Start. The end
// of the update (every queued byte written or given up) is reported once, on whichever thread
// finishes the last entry.
class xTaskManager {
public:
    static constexpr int kSlotCount = 4;
    static constexpr int kMaxAttempts = 6;
    static constexpr int64_t kPauseAbove = 134217728;         // 128 MiB
    static constexpr int64_t kResumeBelow = 67108864;         // 64 MiB
    static constexpr uint32_t kSingleBufferLimit = 16777216;  // records up to 16 MiB
    // A pack's progress is committed once this much was written to it since its last
    // checkpoint, or this long after the first of those writes, whichever comes first: a kill
    // or power loss costs at most that much of the fetched records.
    static constexpr uint64_t kCheckpointBytes = 16777216;  // 16 MiB
    static constexpr std::chrono::milliseconds kCheckpointAfter{200};
    // A batch, and one request of it, holds at most this many records (ranges) and bytes.
    static constexpr size_t kMaxBatchRecords = 128;
    static constexpr uint64_t kMaxBatchBytes = 8388608;  // 8 MiB
    // Gaps up to a multipart part's head cost nothing worth a part of their own.
    static constexpr uint64_t kPartHeadBytes = 128;

    struct DownloadSlot {
        std::atomic<uint64_t> queuedBytes{0};
        ThreadPool pool{u"DownloadThreadPool"};
        AutoSwitchDownload downloader;
        xTaskManager* manager = nullptr;
    };

    class DownloadTask;
    class WriteTask;
    class RepairTask;

    explicit xTaskManager(UpdateHost& host);
    ~xTaskManager();
    xTaskManager(const xTaskManager&) = delete;
    xTaskManager& operator=(const xTaskManager&) = delete;

    // Readies the manager for a new update while idle: pools stopped (queued tasks dropped,
    // new ones held until Start), counters zeroed, the end report re-armed.
    void Reset();
    // Points every slot's connection at the patch server and connects it.
    void SetupSlots(const String& primary, const String& backupText, uint16_t port);
    // Queues the download of one entry on the slot with the fewest queued bytes.
    void AddDownload(xPackUpdater* updater, const IndexTriple& entry);
    // Queues the downloads of an updater's entries, in batches of neighbouring records,
    // each batch on the slot with the fewest queued bytes.
    void AddDownloads(xPackUpdater* updater, const std::vector<IndexTriple>& entries);
    // Starts the four download threads and the write thread, so that downloads begin while
    // later packs are still being analysed. The end is not reported before Start.
    void Begin();
    // Everything is queued: from now on the end of the update is reported (at once when
    // nothing was queued). Starts the threads when Begin did not.
    void Start();
    // Whether the write thread commits packs' progress while the update runs (the default);
    // without, a pack is committed only when it is closed. The update benchmark turns them off
    // to measure what they cost. Set while idle.
    void SetCheckpoints(bool on) { m_checkpoints = on; }
    // Queues the compaction of a pack on the write thread (its size is what the repair
    // progress counts); the host hears OnRepairFinished
    // when it ends, however it ends.
    void AddRepair(const String& packPath);
    // Stops everything: running downloads are aborted, a paused download thread is woken, and
    // the pools are joined. The updaters may be released afterwards.
    void Shutdown();

    uint64_t totalBytes() const { return m_totalBytes; }
    uint64_t writtenBytes() const { return m_writtenBytes; }
    // Entries (records and loose files) stored by this update.
    uint64_t writtenEntries() const { return m_writtenEntries; }
    uint64_t failedBytes() const { return m_failedBytes; }
    uint64_t repairTotal() const { return m_repairTotal; }
    uint64_t repairDone() const { return m_repairDone; }
    int64_t pendingWriteBytes() const { return m_pendingWriteBytes; }
    DownloadSlot& slot(int index) { return m_slots[index]; }
    LinkProfile& link() { return m_link; }
    bool stopping() const { return m_stopping; }

    // The status texts of the two progress reports, for a given count and total.
    static void DescribeProgress(uint64_t done, uint64_t total, const char16_t* megabytesFormat,
                                 const char16_t* bytesFormat, int32_t& percent, String& text,
                                 bool& any);

private:
    void queueDownload(xPackUpdater* updater, std::vector<IndexTriple> entries, uint32_t attempt,
                       DownloadSlot& slot);
    DownloadSlot& leastQueuedSlot();
    // After an entry was written or given up: the end of the update, or a progress report.
    void entryDone();
    void reportDownloadProgress();
    void reportRepairProgress();
    void waitForWriter() EXCLUDES(m_pauseMutex);
    void writerProgressed() EXCLUDES(m_pauseMutex);
    // After a write into updater's pack (write thread): checkpoints every pack that is due.
    void checkpointDue(xPackUpdater* updater);

    UpdateHost& m_host;
    std::array<DownloadSlot, kSlotCount> m_slots;
    ThreadPool m_writePool{u"write"};
    std::atomic<uint64_t> m_totalBytes{0};
    std::atomic<uint64_t> m_writtenBytes{0};
    std::atomic<uint64_t> m_writtenEntries{0};
    std::atomic<uint64_t> m_failedBytes{0};
    std::atomic<uint64_t> m_repairTotal{0};
    std::atomic<uint64_t> m_repairDone{0};
    std::atomic<int64_t> m_pendingWriteBytes{0};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_allQueued{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_checkpoints{true};
    // Guards no field (the amounts are atomic): taken around a waiter's test and before each
    // wake-up, so that a wake-up never falls between the test and the wait.
    Mutex m_pauseMutex;
    CondVar m_pauseWake;
    // Packs written since their last checkpoint, with the time of the first such write.
    // Write thread only (and Reset while idle).
    std::vector<std::pair<xPackUpdater*, std::chrono::steady_clock::time_point>> m_uncommitted;
    LinkProfile m_link;
};
