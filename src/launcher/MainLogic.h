#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "kernel/Mutex.h"
#include "kernel/Singleton.h"
#include "kernel/ThreadPool.h"
#include "launcher/LauncherConfig.h"
#include "launcher/LauncherControl.h"
#include "launcher/PendingStart.h"
#include "launcher/report/LauncherReporter.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/FileList.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/update/ListTrust.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/update/UpdateOptions.h"
#include "launcher/update/xTaskManager.h"
#include "launcher/zone/ServerState.h"

class FrontEnd;

// Runs the launcher's work between the front end and the subsystems: server list, zone,
// update, then a restart of the launcher or pack compaction, then the game start. The front
// end drives it through LauncherControl from its own thread; workers report through
// UpdateHost, and what concerns the front end is posted to it.
class MainLogic : public Singleton<MainLogic>, public LauncherControl, public UpdateHost {
public:
    // What the application tells the logic about this run.
    struct Options {
        UpdateOptions update;       // installation folder, restarted, self-update allowed
        String channelArgs;         // "--brenna <value>", passed on to the game and a restart
        int32_t requestedZone = 0;  // "--zone <id>" from the command line, 0 for none
        std::string publisherKey;   // 64 hex digits fixed at build time; empty for none
    };

    MainLogic(const Options& options, FrontEnd* frontEnd);
    ~MainLogic() override;

    void SetFrontEnd(FrontEnd* frontEnd) { m_frontEnd = frontEnd; }
    // Aborts every download and joins every worker; the destructor does it too. A task
    // ending meanwhile (a compaction) may still ask for the game start.
    void Shutdown();
    // The process the run asked for (empty file: none); final once Shutdown returned.
    PendingStart pendingStart();

    // LauncherControl
    LauncherSnapshot GetSnapshot() override;
    bool restarted() const override { return m_options.update.restarted; }
    int32_t requestedZone() const override { return m_options.requestedZone; }
    void BeginServerListDownload() override;
    void ApplySelectedZone() override;
    void SetZoneType(int32_t index) override;
    std::vector<ZoneInfo> Zones() override;
    std::vector<int32_t> RecentZones() override { return m_recentZones; }
    void SetZone(int32_t zone, int32_t selectedZone, const String& name) override;
    bool QueueZoneStateQuery() override;
    bool ZoneStateQueryRunning() override;
    void ApplyZoneStates() override;
    bool IsGameRunning() override;
    bool BeginUpdate() override;
    void StartGame() override;
    String GetGameExePath() override;
    bool GetEntryType() override;
    void saveSwitch(bool bSwitch) override;
    bool GetVideo(int32_t& width, int32_t& height) override;
    void SetVideo(int32_t width, int32_t height, bool windowed) override;
    void OnNetworkEntry(int64_t code) override;
    void SpeedTick() override;
    std::unique_ptr<CheckList> CreateCheckList() override;

    static uint32_t SmoothSpeed(uint32_t speed, uint64_t lastSecondBytes);
    // The rate shown: the smoothed one, but never less than the bytes of the last full second
    // or of the second under way, so that a download shorter than a second, or one after a
    // pause, does not show the near-zero rate the smoothing starts from.
    static uint32_t ShownSpeed(uint32_t smoothed, uint64_t lastSecondBytes,
                               uint64_t thisSecondBytes);
    static String FormatStatusLine(bool showSpeed, uint32_t speed, const String& statusText);

    // UpdateHost
    void SetError(const String& text) override;
    void SetState(int32_t state) override;
    void SetProgress(int32_t progress, const String& text, bool showSpeed) override;
    int32_t GetZoneType() override;
    void AddDownloadedBytes(uint64_t bytes) override { m_downloadedBytes += bytes; }
    void MarkUpdateIncomplete(const String& reason) override;
    void ReportLocalFailure(const String& path, const Status& cause) override;
    void SetSelfUpdatePending() override { m_selfUpdatePending = true; }
    void OnUpdateFinished() override;
    void OnRepairFinished() override { StartGame(); }
    void OnServerListDone(bool ok, int32_t source) override;
    void OnZoneStatesReady() override;
    void OnDownloadRetry(int32_t failures, const String& address) override;
    ListTrust& GetListTrust() override { return m_listTrust; }

    // Clean-up, hole scan and compaction after a successful update.
    void FinishUpdate();

    FileServiceParser& serverList() { return m_serverList; }
    ServerState& serverState() { return m_serverState; }
    xTaskManager& taskManager() { return m_taskManager; }
    FileList& fileList() { return m_fileList; }
    DamagedPackSet& damagedPacks() { return m_damagedPacks; }
    ThreadPool& workerPool() { return m_workerPool; }

private:
    void SetPendingStart(PendingStart start);

    const Options m_options;
    // What workers report and the front end shows; the zone choice, speed and recent zones
    // below belong to the front end's thread alone.
    Mutex m_lock;
    int32_t m_state GUARDED_BY(m_lock) = kIdle;
    int32_t m_selectedZone = 0;
    int32_t m_lastZone = 0;
    int32_t m_progress GUARDED_BY(m_lock) = 0;
    String m_statusText GUARDED_BY(m_lock);
    bool m_showSpeed GUARDED_BY(m_lock) = false;
    int32_t m_retryFailures GUARDED_BY(m_lock) = 0;
    String m_retryAddress GUARDED_BY(m_lock);
    String m_localFailure GUARDED_BY(m_lock);  // the first of this update, see the snapshot
    xTaskManager m_taskManager;
    std::atomic<bool> m_selfUpdatePending{false};
    LauncherConfig m_config;
    ThreadPool m_workerPool{u"launcher"};
    DamagedPackSet m_damagedPacks;
    ListTrust m_listTrust;
    FileList m_fileList;
    ServerState m_serverState;
    FileServiceParser m_serverList;
    std::unique_ptr<LauncherReporter> m_reporter;
    std::atomic<uint64_t> m_downloadedBytes{0};
    uint32_t m_speed = 0;
    uint64_t m_lastSecondBytes = 0;
    std::vector<int32_t> m_recentZones;
    std::atomic<bool> m_updating{false};
    std::atomic<bool> m_incomplete{false};
    FrontEnd* m_frontEnd;
    Mutex m_pendingLock;
    PendingStart m_pending GUARDED_BY(m_pendingLock);
};
