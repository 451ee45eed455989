/*
 * Adapts MainLogic to the LauncherControl interface by forwarding each call to the referenced
 * object. GetSnapshot assembles its result from the logic's own snapshot plus separate getters for
 * speed, status line and zones. restarted reads the application singleton, IsGameRunning calls a
 * free function, and Zones goes through the server list.
 */
#pragma once
// TEMPORARY bridge until the launcher's interface lands; removed at rebase.
#include "launcher/GameCheck.h"
#include "launcher/LauncherApp.h"
#include "launcher/LauncherControl.h"
#include "launcher/MainLogic.h"

class TempControl : public LauncherControl {
public:
    // Holds a reference only; the MainLogic must outlive this object.
    explicit TempControl(MainLogic& l) : m(l) {}
    LauncherSnapshot GetSnapshot() override {
        auto s = m.GetSnapshot();
        LauncherSnapshot r;
        r.state = s.state;
        r.progress = s.progress;
        r.statusText = s.statusText;
        r.showSpeed = s.showSpeed;
        r.speed = m.speed();
        r.statusLine = m.StatusLine();
        r.selectedZone = m.selectedZone();
        r.lastZone = m.lastZone();
        return r;
    }
    // False when no LauncherApp instance exists.
    bool restarted() const override {
        return LauncherApp::instance() && LauncherApp::instance()->restarted;
    }
    void BeginServerListDownload() override { m.BeginServerListDownload(); }
    void ApplySelectedZone() override { m.ApplySelectedZone(); }
    void SetZoneType(int32_t i) override { m.SetZoneType(i); }
    std::vector<ZoneInfo> Zones() override { return m.serverList().GetZones(); }
    std::vector<int32_t> RecentZones() override { return m.recentZones(); }
    void SetZone(int32_t z, int32_t s, const String& n) override { m.SetZone(z, s, n); }
    bool QueueZoneStateQuery() override { return m.QueueZoneStateQuery(); }
    void ApplyZoneStates() override { m.ApplyZoneStates(); }
    // Calls the global function, not a MainLogic member.
    bool IsGameRunning() override { return ::IsGameRunning(); }
    bool BeginUpdate() override { return m.BeginUpdate(); }
    void StartGame() override { m.StartGame(); }
    String GetGameExePath() override { return m.GetGameExePath(); }
    bool GetEntryType() override { return m.GetEntryType(); }
    void saveSwitch(bool b) override { m.saveSwitch(b); }
    bool GetVideo(int32_t& w, int32_t& h) override { return m.GetVideo(w, h); }
    void SetVideo(int32_t w, int32_t h, bool win) override { m.SetVideo(w, h, win); }
    void OnNetworkEntry(int64_t c) override { m.OnNetworkEntry(c); }
    void SpeedTick() override { m.SpeedTick(); }
    MainLogic& m;
};
