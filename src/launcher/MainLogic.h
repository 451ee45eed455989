#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/Singleton.h"
#include "kernel/ThreadPool.h"
#include "launcher/IniFile.h"
#include "launcher/UpdateHost.h"
#include "launcher/report/LauncherReporter.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/FileList.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/update/xTaskManager.h"
#include "launcher/zone/ServerState.h"

// Runs the launcher's work between the front end and the subsystems: server list, zone,
// update, then a restart of the launcher or pack compaction, then the game start. The front
// end calls the operations from its own thread and reads the state with Snapshot; workers
// report through UpdateHost.
class MainLogic : public Singleton<MainLogic>, public UpdateHost {
public:
    enum State : int32_t {
        kIdle = 0,
        kFetchingServerList = 1,
        kUpdateBegun = 2,
        kDownloading = 3,
        kFinishing = 4,
        kFailed = 6,
    };

    // What the front end shows, read together under the lock.
    struct Snapshot {
        int32_t state = 0;
        int32_t progress = 0;
        String statusText;
        bool showSpeed = false;
    };

    static constexpr uint64_t kCompactAbove = 1048576;

    explicit MainLogic(FrontEnd* frontEnd = nullptr);
    ~MainLogic() override;

    void SetFrontEnd(FrontEnd* frontEnd) { m_frontEnd = frontEnd; }
    Snapshot GetSnapshot();

    void BeginServerListDownload();
    // After the server list arrived: a selected zone missing from the list becomes the
    // default zone; the chat image server is stored.
    void ApplySelectedZone();
    void SetZone(int32_t zone, int32_t selectedZone, const String& name);
    // Writes the login data of the selected zone and starts the update. False when the zone
    // is not in the server list or an update is already running.
    bool BeginUpdate();
    // Queues the zone-state query for the current server list (not while one runs).
    bool QueueZoneStateQuery();
    // Applies the last zone-state answer to the zones (front end thread, on kZoneStateReady).
    void ApplyZoneStates();
    // The source the server list came from becomes the preferred one ([server] zonetype).
    void SetZoneType(int32_t index);

    // Game start and settings.
    void StartGame();
    String GetGameExePath() const;
    bool GetVideo(int32_t& width, int32_t& height);
    void SetVideo(int32_t width, int32_t height, bool windowed);
    bool GetEntryType();
    void saveSwitch(bool bSwitch);
    // The network entry message from outside the program.
    void OnNetworkEntry(int64_t code);

    // The front end's one-second timer: smooths the download rate.
    void SpeedTick();
    // The line under the progress bar, from the current fields.
    String StatusLine();
    uint32_t speed() const { return m_speed; }
    static uint32_t SmoothSpeed(uint32_t speed, uint64_t lastSecondBytes);
    static String FormatStatusLine(bool showSpeed, uint32_t speed, const String& statusText);

    // UpdateHost
    void SetError(const String& text) override;
    void SetState(int32_t state) override;
    void SetProgress(int32_t progress, const String& text, bool showSpeed) override;
    int32_t GetZoneType() override;
    void AddDownloadedBytes(uint64_t bytes) override { m_downloadedBytes += bytes; }
    void MarkUpdateIncomplete(const String& reason) override;
    void SetSelfUpdatePending() override { m_selfUpdatePending = true; }
    void OnUpdateFinished() override;
    void OnRepairFinished() override { StartGame(); }
    FrontEnd* GetFrontEnd() override { return m_frontEnd; }

    // Clean-up, hole scan and compaction after a successful update.
    void FinishUpdate();

    bool selfUpdatePending() const { return m_selfUpdatePending; }
    int32_t selectedZone() const { return m_selectedZone; }
    int32_t lastZone() const { return m_lastZone; }
    const std::vector<int32_t>& recentZones() const { return m_recentZones; }
    const std::vector<String>& repairPacks() const { return m_repairPacks; }
    FileServiceParser& serverList() { return m_serverList; }
    ServerState& serverState() { return m_serverState; }
    xTaskManager& taskManager() { return m_taskManager; }
    FileList& fileList() { return m_fileList; }
    DamagedPackSet& damagedPacks() { return m_damagedPacks; }
    ThreadPool& workerPool() { return m_workerPool; }
    // config.ini; every use holds the config lock.
    template <typename Fn>
    auto WithConfig(Fn fn) {
        std::lock_guard<std::mutex> guard(m_configLock);
        return fn(m_config);
    }

private:
    void saveConfig();  // with the config lock held

    std::mutex m_lock;  // state, progress, statusText, showSpeed
    int32_t m_state = kIdle;
    int32_t m_selectedZone = 0;
    int32_t m_lastZone = 0;
    int32_t m_progress = 0;
    String m_statusText;
    bool m_showSpeed = false;
    xTaskManager m_taskManager;
    std::atomic<bool> m_selfUpdatePending{false};
    std::mutex m_configLock;
    IniFile m_config;
    ThreadPool m_workerPool{u"launcher"};
    DamagedPackSet m_damagedPacks;
    FileList m_fileList;
    ServerState m_serverState;
    FileServiceParser m_serverList;
    std::vector<String> m_repairPacks;
    std::unique_ptr<LauncherReporter> m_reporter;
    std::atomic<uint64_t> m_downloadedBytes{0};
    uint32_t m_speed = 0;
    std::vector<int32_t> m_recentZones;
    std::atomic<bool> m_updating{false};
    std::atomic<bool> m_incomplete{false};
    FrontEnd* m_frontEnd;
};
