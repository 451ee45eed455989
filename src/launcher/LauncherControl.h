#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/String.h"
#include "launcher/update/ZoneInfo.h"

class CheckList;

// What a front end shows, copied in one call.
struct LauncherSnapshot {
    int32_t state = 0;  // a LauncherControl::State
    int32_t progress = 0;
    String statusText;
    bool showSpeed = false;       // a download is running
    uint32_t speed = 0;           // bytes per second, see MainLogic::ShownSpeed
    String statusLine;            // the line under the progress bar (speed and status text)
    uint64_t totalBytes = 0;      // bytes queued for download in this update
    uint64_t doneBytes = 0;       // of those, written or given up
    uint64_t updatedEntries = 0;  // entries (records, loose files) stored by this update
    // The latest download retry: consecutive failures of a download thread (0: none) and
    // the address its next try goes to.
    int32_t retryFailures = 0;
    String retryAddress;
    bool selfUpdatePending = false;
    // The first file of the installation this update could not write, with the reason
    // ("cannot write data\base.pak: No space left on device"); empty for none.
    String localFailure;
    int32_t selectedZone = 0;
    int32_t lastZone = 0;
};

// Everything a front end (the window, the console) may ask of the launcher.
//
// Threads: every operation is called from the front end's own thread, the one that takes
// the posted messages (FrontEnd) from its queue. Workers never call the front end back
// directly: they post kServerListDone, kZoneStateReady and the close. The zone list is
// filled by the server-list fetch and valid once kServerListDone arrived with success.
// Closing: the front end leaves its loop; the launcher then destroys the logic (aborting
// whatever runs) and starts the process the run asked for, if any.
class LauncherControl {
public:
    enum State : int32_t {
        kIdle = 0,
        kFetchingServerList = 1,
        kUpdateBegun = 2,
        kDownloading = 3,
        kFinishing = 4,
        kFailed = 6,
    };

    virtual ~LauncherControl() = default;

    virtual LauncherSnapshot GetSnapshot() = 0;
    // The launcher was started by itself after replacing its own files: the front end goes
    // on into the start once the server list arrived, without a click.
    virtual bool restarted() const = 0;
    // The zone id given on the command line (0: none): the front end chooses that zone
    // (SetZone, saved) once the server list arrived, as the player would.
    virtual int32_t requestedZone() const = 0;

    // Server list and zones. The list arrives as kServerListDone.
    virtual void BeginServerListDownload() = 0;
    // On kServerListDone with success: a selected zone missing from the list becomes the
    // default zone; the chat image server is stored.
    virtual void ApplySelectedZone() = 0;
    // On kServerListDone: the source that answered becomes the preferred one.
    virtual void SetZoneType(int32_t index) = 0;
    virtual std::vector<ZoneInfo> Zones() = 0;
    virtual std::vector<int32_t> RecentZones() = 0;
    // The zone the player chose: its realid, id and name, saved in config.ini.
    virtual void SetZone(int32_t zone, int32_t selectedZone, const String& name) = 0;
    // Queues the zone-state query (not while one runs); its answer arrives as
    // kZoneStateReady, on which the front end calls ApplyZoneStates.
    virtual bool QueueZoneStateQuery() = 0;
    // False once the queued query has ended; an answer it had is then already posted.
    virtual bool ZoneStateQueryRunning() = 0;
    virtual void ApplyZoneStates() = 0;

    // The start button. A running game is asked about first; the player may then start it
    // without an update (StartGame). BeginUpdate is false when no zone of the list is
    // selected or an update is already running; otherwise the run ends with a close.
    virtual bool IsGameRunning() = 0;
    virtual bool BeginUpdate() = 0;
    virtual void StartGame() = 0;
    virtual String GetGameExePath() = 0;

    // Settings: the network entry type and the game's video mode, in config.ini.
    virtual bool GetEntryType() = 0;
    virtual void saveSwitch(bool bSwitch) = 0;
    // Answers the windowed flag; width and height of the window.
    virtual bool GetVideo(int32_t& width, int32_t& height) = 0;
    virtual void SetVideo(int32_t width, int32_t height, bool windowed) = 0;
    // kNetworkEntry from outside the program, with its code.
    virtual void OnNetworkEntry(int64_t code) = 0;

    // The front end's one-second timer: smooths the download rate.
    virtual void SpeedTick() = 0;

    // The repair checker: a new list of its four checks over the launcher's server-list
    // sources and damaged-pack set, from which the next update fetches what the local
    // resource check records. One list at a time.
    virtual std::unique_ptr<CheckList> CreateCheckList() = 0;
};
