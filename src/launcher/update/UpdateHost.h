#pragma once

#include <cstdint>

#include "kernel/Status.h"
#include "kernel/String.h"

class ListTrust;

// What the update engine's worker threads report to the application, which implements it.
// Every operation may be called from any thread; none blocks for long.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    // state 6, progress 0, the text shown, no speed.
    virtual void SetError(const String& text) = 0;
    virtual void SetState(int32_t state) = 0;
    // progress, status text and whether the speed is shown, together under one lock.
    virtual void SetProgress(int32_t progress, const String& text, bool showSpeed) = 0;
    // [server] zonetype: the preferred server-list source.
    virtual int32_t GetZoneType() = 0;
    // Bytes received, for the speed display.
    virtual void AddDownloadedBytes(uint64_t bytes) = 0;
    // Something of this update failed for good (a pack that could not be opened, a record
    // or file that could not be written): the update must not be reported as a success.
    virtual void MarkUpdateIncomplete(const String& reason) = 0;
    // A file of the installation (path) that could not be written (a full disk, a read-only
    // folder), and why: the player is shown the first one, as the network is not to blame.
    // Reported beside MarkUpdateIncomplete.
    virtual void ReportLocalFailure(const String& path, const Status& cause) = 0;
    virtual void SetSelfUpdatePending() = 0;
    // Every queued download was written or given up.
    virtual void OnUpdateFinished() = 0;
    // The compaction of the chosen pack ended (however it ended).
    virtual void OnRepairFinished() = 0;
    // The server-list fetch ended; `source` is the index of the source that answered (the
    // preferred one when none did).
    virtual void OnServerListDone(bool ok, int32_t source) = 0;
    // A zone-state answer arrived and can be applied.
    virtual void OnZoneStatesReady() = 0;
    // A download thread's consecutive failures changed (0: it succeeded again); `address` is
    // where its next try goes.
    virtual void OnDownloadRetry(int32_t failures, const String& address) = 0;
    // What decides whether a list from the network may be used; lives as long as the host.
    virtual ListTrust& GetListTrust() = 0;
};
