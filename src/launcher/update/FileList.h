#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "kernel/Mutex.h"
#include "kernel/ThreadPool.h"
#include "launcher/update/FileEntry.h"
#include "launcher/update/RequestKeySource.h"
#include "launcher/update/UpdateContext.h"
#include "launcher/update/UpdateOptions.h"
#include "launcher/update/xMustUnPackUpdater.h"
#include "net/AutoSwitchDownload.h"

class xPackUpdater;

// The first half of an update, run as one task on the main logic's worker pool: fetches the
// patch file list of the chosen zone, deletes local packs the list no longer names, creates
// and analyses one updater per listed file that may be out of date, and starts the task
// manager. Reports only through the UpdateHost.
class FileList : public ThreadPool::Task, public RequestKeySource {
public:
    // The patch version text for a patch key, fetched with the given downloader.
    using VersionTextFn = std::function<String(AutoSwitchDownload&, const String&)>;

    FileList(UpdateHost& host, xTaskManager& tasks, DamagedPackSet& damaged,
             const UpdateOptions& options);
    ~FileList() override;

    // The zone's patch server, set by the main logic before the task is queued.
    void SetServer(const String& baseUrl, const String& backupText, const String& patchDir,
                   const String& patchKey, uint16_t port);
    void SetVersionTextSource(VersionTextFn fn) { m_versionText = std::move(fn); }

    void run() override;
    bool DownloadAndParse();
    // Records that a run which ended early left waiting beside their files.
    void RemoveLeftoverIncoming();
    void RemoveStalePacks();
    void CreateUpdater(const FileEntry& entry) EXCLUDES(m_updatersLock);
    // Deletes every updater (their packs are closed soundly) and forgets the entries.
    void release() EXCLUDES(m_updatersLock);
    // Aborts the downloads of the list and of the updaters' analysis, for good, including
    // those of updaters created afterwards; any thread.
    void Abort() EXCLUDES(m_updatersLock);
    bool aborted() const;

    uint32_t RequestKey(const String& path) const override;

    const std::vector<FileEntry>& entries() const { return m_entries; }
    // Only while no run is going on: the run thread changes both.
    const std::vector<std::unique_ptr<xPackUpdater>>& updaters() const NO_THREAD_SAFETY_ANALYSIS {
        return m_updaters;
    }
    xMustUnPackUpdater* mustUpdater() const NO_THREAD_SAFETY_ANALYSIS {
        return m_mustUpdater.get();
    }
    int32_t listTime() const { return m_listTime; }
    const String& queryText() const { return m_queryText; }

    // Packs analysed at once: each analysis mostly waits on its own round trips (header and
    // directory, a name list), which then overlap instead of adding up.
    static constexpr size_t kAnalysisThreads = 4;

private:
    bool cancelled() const;
    // Analyses the updaters, kAnalysisThreads at a time, showing how many are done.
    void analyseAll(const std::vector<xPackUpdater*>& updaters);

    UpdateHost& m_host;
    const UpdateOptions m_options;
    UpdateContext m_context;
    std::vector<FileEntry> m_entries;
    String m_patchDir;
    String m_baseUrl;
    String m_patchKey;
    String m_backupText;
    int32_t m_listTime = 0;
    // Guards the updaters' set: the run thread adds updaters while Abort walks them from
    // another thread. m_aborted is set under it, so an updater added after an Abort is
    // always aborted too.
    Mutex m_updatersLock;
    std::unique_ptr<xMustUnPackUpdater> m_mustUpdater GUARDED_BY(m_updatersLock);
    uint16_t m_port = 80;
    String m_queryText;
    std::vector<std::unique_ptr<xPackUpdater>> m_updaters GUARDED_BY(m_updatersLock);
    AutoSwitchDownload m_listDownloader;
    AutoSwitchDownload m_versionDownloader;
    VersionTextFn m_versionText;
    std::atomic<bool> m_aborted{false};
};
