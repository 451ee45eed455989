/*
 * Implements MainLogic. The front end calls the LauncherControl methods on its own thread. These
 * read and save config.ini through LauncherConfig and queue the server-list fetch, the zone-state
 * query and the file-list update on a two-thread worker pool. Workers answer through the
 * UpdateHost methods, which record status under m_lock or post messages to the front end. A run
 * ends when OnUpdateFinished, a repair's end or StartGame stores a PendingStart and posts the
 * close; the application then calls Shutdown and reads pendingStart(). Workers add downloaded
 * bytes to an atomic counter, and the front end's one-second SpeedTick turns them into the shown
 * rate.
 */
#include "launcher/MainLogic.h"

#include <algorithm>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "launcher/FrontEnd.h"
#include "launcher/GameCheck.h"
#include "launcher/Paths.h"
#include "launcher/checker/CheckList.h"
#include "launcher/report/UpdateStartRecord.h"
#include "launcher/update/CompactionChoice.h"
#include "launcher/update/PendingRepair.h"
#include "platform/Display.h"

namespace {

// An empty string means no key at all. A string that does not parse still yields a key, made of
// kHexSize '0' digits, rather than none.
std::optional<PublisherKey> KeyOf(const std::string& hex) {
    if (hex.empty())
        return std::nullopt;
    if (std::optional<PublisherKey> key = PublisherKey::fromHex(hex))
        return key;
    // A damaged key must not turn the checks off: the all-zero key verifies nothing.
    LogErrorA("the built-in publisher key is not 64 hex digits: every list is refused");
    return PublisherKey::fromHex(std::string(PublisherKey::kHexSize, '0'));
}

}  // namespace

// m_fileList is given m_taskManager and m_damagedPacks, which are both declared earlier in the
// class, so both are already constructed when m_fileList is.
MainLogic::MainLogic(const Options& options, FrontEnd* frontEnd)
    : m_options(options),
      m_taskManager(*this),
      m_config(ConfigPath(options.update.installDir)),
      m_listTrust(KeyOf(options.publisherKey), options.update.installDir + u"listserial.txt"),
      m_fileList(*this, m_taskManager, m_damagedPacks, options.update),
      m_serverState(*this),
      m_serverList(*this),
      m_frontEnd(frontEnd) {
    m_workerPool.start(2);
    m_reporter = std::make_unique<LauncherReporter>("launcher", &m_workerPool);
    m_lastZone = m_config.Zone();
    // With no selectzone saved, the selected zone starts equal to the last zone played. The recent
    // list starts with that one entry.
    m_selectedZone = m_config.SelectedZone(m_lastZone);
    m_recentZones.push_back(m_selectedZone);
    m_fileList.SetVersionTextSource([this](AutoSwitchDownload& downloader, const String& key) {
        return m_serverList.GetPatchVersionText(downloader, key);
    });
    // The damaged entries of a repair that restarted the launcher before reaching the packs.
    if (options.update.restarted)
        PendingRepair::Load(options.update.installDir, m_damagedPacks);
    else
        PendingRepair::Discard(options.update.installDir);
}

// Shutdown must run before the members are destroyed, since workers may still hold references to
// them.
MainLogic::~MainLogic() {
    Shutdown();
}

void MainLogic::Shutdown() {
    // Downloads are aborted and every thread joined before the updaters are released, so
    // their packs are closed with a sound directory by this thread alone.
    m_serverList.Abort();
    m_serverState.Abort();
    m_fileList.Abort();
    m_taskManager.Shutdown();
    m_workerPool.stop(false);
    m_fileList.release();
    // The reporter was given m_workerPool at construction, so it is destroyed only after the pool
    // has stopped.
    m_reporter.reset();
}

// The guarded fields are copied under a single hold of m_lock, so state, progress and text always
// come from the same moment. The speed and zone fields are read without the lock because they
// belong to the calling front-end thread.
LauncherSnapshot MainLogic::GetSnapshot() {
    LauncherSnapshot s;
    {
        MutexLock guard(m_lock);
        s.state = m_state;
        s.progress = m_progress;
        s.statusText = m_statusText;
        s.showSpeed = m_showSpeed;
        s.retryFailures = m_retryFailures;
        s.retryAddress = m_retryAddress;
        s.localFailure = m_localFailure;
    }
    // m_downloadedBytes holds the bytes counted since the last SpeedTick, that is, the second
    // under way.
    s.speed = ShownSpeed(m_speed, m_lastSecondBytes, m_downloadedBytes.load());
    s.statusLine = FormatStatusLine(s.showSpeed, s.speed, s.statusText);
    s.totalBytes = m_taskManager.totalBytes();
    // Failed bytes count as done, so the bar reaches totalBytes even when some downloads are given
    // up.
    s.doneBytes = m_taskManager.writtenBytes() + m_taskManager.failedBytes();
    s.updatedEntries = m_taskManager.writtenEntries();
    s.selfUpdatePending = m_selfUpdatePending;
    s.selectedZone = m_selectedZone;
    s.lastZone = m_lastZone;
    return s;
}

PendingStart MainLogic::pendingStart() {
    MutexLock guard(m_pendingLock);
    return m_pending;
}

// The start is stored before the close is posted, so the application sees it by the time the front
// end leaves its loop. Without a front end nothing is posted.
void MainLogic::SetPendingStart(PendingStart start) {
    {
        MutexLock guard(m_pendingLock);
        m_pending = std::move(start);
    }
    if (m_frontEnd)
        m_frontEnd->postClose();
}

// Clearing m_updating lets the player press start again after a failure.
void MainLogic::SetError(const String& text) {
    {
        MutexLock guard(m_lock);
        m_state = kFailed;
        m_progress = 0;
        m_statusText = text;
        m_showSpeed = false;
    }
    m_updating = false;
    LogErrorW(u"%s", text);
}

void MainLogic::SetState(int32_t state) {
    MutexLock guard(m_lock);
    m_state = state;
}

void MainLogic::SetProgress(int32_t progress, const String& text, bool showSpeed) {
    // During a self-update the restart notice stays until the restart: the new launcher's
    // download reports its bytes, but the player is waiting for the restart, not for them.
    if (m_selfUpdatePending && showSpeed)
        return;
    MutexLock guard(m_lock);
    m_progress = progress;
    m_statusText = text;
    m_showSpeed = showSpeed;
}

int32_t MainLogic::GetZoneType() {
    return m_config.ZoneType();
}

void MainLogic::SetZoneType(int32_t index) {
    m_config.SaveZoneType(index);
}

void MainLogic::MarkUpdateIncomplete(const String& reason) {
    m_incomplete = true;
    LogErrorW(u"update incomplete: %s", reason);
}

// Only the first failure of an update is kept; BeginUpdate clears it. For example, a cause message
// "open: Permission denied" gives the reason "Permission denied". A message without ": " falls
// back to the whole status text.
void MainLogic::ReportLocalFailure(const String& path, const Status& cause) {
    // A path inside the installation as the player knows it ("data\base.pak"), and the
    // system's own words, which end a status's reason.
    String name = path.startsWith(m_options.update.installDir)
                      ? path.substr(m_options.update.installDir.size())
                      : path;
    const String& message = cause.message();
    size_t words = message.rfind(u": ");
    String reason = words == String::npos ? cause.toString() : message.substr(words + 2);
    String text = u"cannot write " + name + u": " + reason;
    MutexLock guard(m_lock);
    if (m_localFailure.empty())
        m_localFailure = text;
}

// The saved zonetype decides which source is tried first. The result comes back through
// OnServerListDone as kServerListDone.
void MainLogic::BeginServerListDownload() {
    SetState(kFetchingServerList);
    int32_t zoneType = GetZoneType();
    LogInfoA("FileServiceParser::BeginDownload:%d", zoneType);
    m_serverList.SetPreferredSource(zoneType);
    m_serverList.ClearDone();
    m_workerPool.addTask(&m_serverList);
}

// A replacement zone is kept in memory only. config.ini receives just the chat image server here;
// the zone keys are saved only through SetZone.
void MainLogic::ApplySelectedZone() {
    bool found = false;
    for (const ZoneInfo& zone : m_serverList.GetZones()) found = found || zone.id == m_selectedZone;
    if (!found) {
        m_lastZone = m_serverList.GetDefaultZone();
        m_selectedZone = m_lastZone;
        m_recentZones.assign(1, m_selectedZone);
    }
    m_config.SaveChatImageServer(m_serverList.GetChatImageServerAddr(),
                                 m_serverList.GetChatImageServerPort());
}

void MainLogic::SetZone(int32_t zone, int32_t selectedZone, const String& name) {
    m_lastZone = zone;
    m_selectedZone = selectedZone;
    m_config.SaveZone(zone, selectedZone, name);
}

// m_updating guards against a second concurrent update. When the selected zone has no entry in the
// list, the call returns false with m_updating still false, so it may be called again.
bool MainLogic::BeginUpdate() {
    if (m_updating)
        return false;
    {
        MutexLock guard(m_lock);
        m_retryFailures = 0;
        m_retryAddress.clear();
        m_localFailure.clear();
    }
    SetState(kUpdateBegun);
    bool entryType = GetEntryType();
    PatchServerInfo patch;
    String loginAddr, loginPort, patchKey;
    if (!m_serverList.GetZoneInfo(m_selectedZone, entryType, patch, loginAddr, loginPort,
                                  patchKey)) {
        return false;
    }
    m_config.SaveLogin(entryType, loginAddr, loginPort, m_serverList.GetChatImageServerAddr(),
                       m_serverList.GetChatImageServerPort(), platform::display().modes());
    // The statistics record of an update start is assembled; nothing is sent.
    LogInfoA("update start record: %u bytes", RecordText(BuildUpdateStartRecord()).size());

    // The flags are reset before the task is queued, so reports from the new run cannot be mixed
    // with those of the last run.
    m_updating = true;
    m_incomplete = false;
    m_selfUpdatePending = false;
    // The slots are ready before the run is queued, never touched while it runs.
    m_taskManager.Reset();
    m_taskManager.SetupSlots(patch.addr, patch.reserve, 80);
    m_fileList.SetServer(patch.addr, patch.reserve, patch.path, patchKey, 80);
    m_workerPool.addTask(&m_fileList);
    return true;
}

bool MainLogic::QueueZoneStateQuery() {
    m_serverState.PrepareQuery(m_serverList);
    return m_serverState.Queue(m_workerPool);
}

bool MainLogic::ZoneStateQueryRunning() {
    return m_serverState.IsRunning();
}

void MainLogic::ApplyZoneStates() {
    m_serverList.ApplyZoneStates(m_serverState.GetAnswer());
}

std::vector<ZoneInfo> MainLogic::Zones() {
    return m_serverList.GetZones();
}

// Success is posted as 1 or 0, with the source index that answered as the second value.
void MainLogic::OnServerListDone(bool ok, int32_t source) {
    if (m_frontEnd)
        m_frontEnd->post(FrontEnd::kServerListDone, ok ? 1 : 0, source);
}

void MainLogic::OnDownloadRetry(int32_t failures, const String& address) {
    MutexLock guard(m_lock);
    m_retryFailures = failures;
    m_retryAddress = address;
}

void MainLogic::OnZoneStatesReady() {
    if (m_frontEnd)
        m_frontEnd->post(FrontEnd::kZoneStateReady, 0, 0);
}

// The checks run in a fixed order: first failure, then a plain finish when no self-update is
// pending, and otherwise a restart of the launcher.
void MainLogic::OnUpdateFinished() {
    // An update that lost entries or files must not start the game on half-updated packs,
    // nor restart into a half-replaced launcher.
    if (m_incomplete || m_taskManager.failedBytes() > 0) {
        SetError(u"部分文件更新失敗，請檢查網絡後重試。");
        return;
    }
    if (!m_selfUpdatePending) {
        FinishUpdate();
        return;
    }
    const String& dir = m_options.update.installDir;
    const String& name = ExeFileName();
    String back = name + u".back";
    // The restart reaches the packs with the new launcher; a repair's damaged entries go
    // with it, or the restarted run would see nothing to fetch and report success.
    if (m_damagedPacks.PackCount() > 0) {
        if (Status kept = PendingRepair::Store(dir, m_damagedPacks); !kept.ok()) {
            SetError(u"cannot write repair.pending: " + kept.message());
            return;
        }
    }
    // LauncherApp reads "restart" as the first argument. With empty channelArgs, the parameters
    // end in a trailing space.
    String params = u"restart " + m_options.channelArgs;
    // When a ".back" file exists in the installation folder, that file is started and the flag
    // records the choice; otherwise the launcher's own name is started.
    bool beside = fileExists(dir + back);
    LogInfoW(u"restart %s%s %s", dir, name, params);
    SetPendingStart(PendingStart{beside ? back : name, dir, params, beside});
}

// With no pack to compact, the game starts at once. Otherwise the compaction runs as a task of the
// task manager, and OnRepairFinished starts the game when it ends.
void MainLogic::FinishUpdate() {
    SetState(kFinishing);
    m_fileList.release();
    String pack = ChoosePackToCompact(m_options.update.installDir);
    if (pack.empty()) {
        StartGame();
        return;
    }
    m_taskManager.AddRepair(pack);
}

void MainLogic::StartGame() {
    const String& channel = m_options.channelArgs;
    // For example, channelArgs "--brenna x" gives LaunchToken followed by " --brenna x". Empty
    // channelArgs give LaunchToken alone, with no trailing space.
    String params = channel.empty() ? LaunchToken : LaunchToken + u" " + channel;
    SetPendingStart(PendingStart{GameExeName, GameBinDir(m_options.update.installDir), params});
}

String MainLogic::GetGameExePath() {
    return GameBinDir(m_options.update.installDir) + GameExeName;
}

bool MainLogic::IsGameRunning() {
    return ::IsGameRunning(m_options.update.installDir);
}

bool MainLogic::GetVideo(int32_t& width, int32_t& height) {
    return m_config.Video(width, height);
}

void MainLogic::SetVideo(int32_t width, int32_t height, bool windowed) {
    m_config.SaveVideo(width, height, windowed);
}

bool MainLogic::GetEntryType() {
    return m_config.EntryType();
}

void MainLogic::saveSwitch(bool bSwitch) {
    LogInfoA("saveSwitch(bSwitch=%d)", bSwitch ? 1 : 0);
    m_config.SaveEntryType(bSwitch);
}

// Code 0 only marks that the player chose. Code 1 selects false, codes 2 and 3 select true, and
// any other code is ignored. saveSwitch also sets the marker.
void MainLogic::OnNetworkEntry(int64_t code) {
    switch (code) {
        case 0:
            m_config.SaveEntryTypeChosen();
            break;
        case 1:
            saveSwitch(false);
            break;
        case 2:
        case 3:
            saveSwitch(true);
            break;
        default:
            break;
    }
}

// The first tick takes the second's bytes as they are; later ticks average with the previous
// value. For example, 100000 and 300000 give 200000. The result is capped at UINT32_MAX.
uint32_t MainLogic::SmoothSpeed(uint32_t speed, uint64_t lastSecondBytes) {
    uint64_t next = speed == 0 ? lastSecondBytes : (uint64_t{speed} + lastSecondBytes) / 2;
    return static_cast<uint32_t>(std::min<uint64_t>(next, UINT32_MAX));
}

std::unique_ptr<CheckList> MainLogic::CreateCheckList() {
    return std::make_unique<CheckList>(CheckContext{m_serverList, m_damagedPacks});
}

// For example, smoothed 50000, last second 0 and this second 200000 show 200000.
uint32_t MainLogic::ShownSpeed(uint32_t smoothed, uint64_t lastSecondBytes,
                               uint64_t thisSecondBytes) {
    uint64_t shown = std::max<uint64_t>({smoothed, lastSecondBytes, thisSecondBytes});
    return static_cast<uint32_t>(std::min<uint64_t>(shown, UINT32_MAX));
}

// exchange takes the counter and zeroes it in one step, so bytes that workers add during the tick
// count toward the next second.
void MainLogic::SpeedTick() {
    m_lastSecondBytes = m_downloadedBytes.exchange(0);
    m_speed = SmoothSpeed(m_speed, m_lastSecondBytes);
}

// Rates up to 1048576 bytes per second are shown in KB with one decimal, and 0 is shown as 0.1.
// Above that the rate is shown in MB: 2621440 shifts to 2560, and 2560 / 1024 gives 2.5.
String MainLogic::FormatStatusLine(bool showSpeed, uint32_t speed, const String& statusText) {
    if (!showSpeed)
        return statusText;
    if (speed <= 1048576) {
        double kb = speed == 0 ? 0.1 : speed / 1024.0;
        return String::format(u"下載速度:%.1fKB/S   %s", kb, statusText);
    }
    return String::format(u"下載速度:%.1fMB/S   %s", (speed >> 10) / 1024.0, statusText);
}
