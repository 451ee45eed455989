/*
 * Drives the launcher's run on a console: Run waits for the server list, applies the --zone choice
 * and prints the zone table, then either starts an already running game after a question or begins
 * the update, and polls the queue every 100 ms until the launcher closes, fails or is stopped.
 * Progress is read from LauncherControl snapshots into one ConsoleStatusLine, which is ended
 * before any other output so messages start on a line of their own. m_stopped records the first
 * stop request, and m_errorShown keeps Run from repeating an error already printed.
 */
#include "console/ConsoleFrontEnd.h"

#include <chrono>
#include <string>

#include "kernel/LogWritter.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/LauncherControl.h"
#include "net/AutoSwitchDownload.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/System.h"

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);
// The status line is refreshed every 500 ms; the launcher's speed figure is advanced every 1000
// ms.
constexpr uint64_t kStatusEveryMs = 500;
constexpr uint64_t kSpeedEveryMs = 1000;
// Upper bound on waiting for zone states after the server list before the table is printed without
// them.
constexpr auto kZoneStateWait = std::chrono::milliseconds(2000);
// How long the server list may take before the console says that it is still waiting, and
// then how often it says so again without a terminal.
constexpr uint64_t kServerListPatienceSeconds = 5;

// Maps the zone state code to the word shown in the table; codes outside 1 to 5 print "-".
const char* stateMark(int32_t state) {
    switch (state) {
        case 1:
        case 2:
            return "green";
        case 3:
        case 4:
            return "red";
        case 5:
            return "grey";
        default:
            return "-";
    }
}

// The name padded to a number of terminal columns: CJK characters take two.
String padded(const String& name, size_t columns) {
    size_t width = 0;
    // Each UTF-16 unit at or above U+1100 counts as two columns: "ab" and one CJK character have
    // width 4, so padding to 16 adds 12 spaces. A name as wide or wider is kept whole.
    for (char16_t c : name.view()) width += c >= 0x1100 ? 2 : 1;
    return width >= columns ? name : name + String(columns - width, u' ');
}

void print(std::FILE* f, const String& text) {
    std::string utf8 = text.toUtf8();
    std::fputs(utf8.c_str(), f);
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::FILE* out, std::FILE* err, std::FILE* in, bool interactive,
                                 bool terminalOutput)
    : m_out(out),
      m_err(err),
      m_in(in),
      m_interactive(interactive),
      m_statusLine(out, terminalOutput),
      m_terminalOutput(terminalOutput) {}

String ConsoleFrontEnd::ProgressBar(int32_t percent, int width) {
    // With percent 45 and width 20, filled is 45*20/100 = 9, giving nine '#', eleven '.' and "]
    // 45%"; out-of-range values are clamped first.
    percent = std::clamp(percent, 0, 100);
    int filled = percent * width / 100;
    String bar = u"[";
    bar += String(static_cast<size_t>(filled), u'#');
    bar += String(static_cast<size_t>(width - filled), u'.');
    return bar + String::format(u"] %3d%%", percent);
}

String ConsoleFrontEnd::TimeLeft(uint64_t remainingBytes, uint32_t bytesPerSecond) {
    // An empty result tells DrawStatus to show no time left; a zero rate would otherwise divide by
    // zero.
    if (remainingBytes == 0 || bytesPerSecond == 0)
        return String();
    // Rounded up: 1,000,001 bytes at 1000 B/s are 1001 s, shown as "16:41"; 7,200,000 bytes are
    // 7200 s, shown as "2:00:00".
    uint64_t seconds = (remainingBytes + bytesPerSecond - 1) / bytesPerSecond;
    if (seconds >= 3600) {
        return String::format(u"%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60,
                              seconds % 60);
    }
    return String::format(u"%llu:%02llu", seconds / 60, seconds % 60);
}

bool ConsoleFrontEnd::Ask(FrontEndQueue& queue, const String& text, bool fallback) {
    // Ends an in-place status line first so the question starts on a line of its own.
    m_statusLine.End();
    print(m_err, u"velka2: " + text + u"\n");
    if (!m_interactive)
        return fallback;
    print(m_out, String(u"[y/N] "));
    std::fflush(m_out);
    // Ctrl-C must end the program while it waits for an answer, too.
    while (!platform::system().waitForInput(static_cast<int>(kTick.count()))) {
        auto item = queue.take(std::chrono::milliseconds(0));
        if (item && TakeStop(*item))
            return false;
    }
    char answer[16] = {};
    // End of input answers with the fallback; only a line beginning with y or Y is yes, so an
    // empty line is no.
    if (!std::fgets(answer, sizeof answer, m_in))
        return fallback;
    return answer[0] == 'y' || answer[0] == 'Y';
}

String ConsoleFrontEnd::LogLocation() {
    LogWritter* log = LogWritter::instance();
    if (!log || !log->isOpen())
        return u" (no log was written)";
    std::string path = platform::files().nativePath((log->dir() + log->fileName()).toUtf8());
    return u" (log: " + String::fromUtf8(path) + u")";
}

bool ConsoleFrontEnd::TakeStop(const FrontEndQueue::Item& item) {
    if (!item.stop)
        return false;
    // Only the first stop prints the notice; later stop items still return true so every caller
    // unwinds.
    if (!m_stopped) {
        m_statusLine.End();
        print(m_err, String(u"velka2: stopped; closing (downloads aborted, packs kept sound)\n"));
        std::fflush(m_err);
    }
    m_stopped = true;
    return true;
}

void ConsoleFrontEnd::ShowError(const String& text) {
    m_statusLine.End();
    print(m_err, text + u"\n");
    std::fflush(m_err);
}

void ConsoleFrontEnd::ShowStartFailure(const String& line) {
    ShowError(line);
}

void ConsoleFrontEnd::ShowNotice(const String& line) {
    ShowError(u"velka2: " + line);
}

void ConsoleFrontEnd::ShowZones(LauncherControl& launcher) {
    std::vector<ZoneInfo> zones = launcher.Zones();
    int32_t selected = launcher.GetSnapshot().selectedZone;
    print(m_out, String::format(u"Zones (%d; choose one with --zone ID):\n", zones.size()));
    print(m_out, String(u"      id  name              state\n"));
    for (const ZoneInfo& zone : zones) {
        bool chosen = zone.id == selected;
        print(m_out, String::format(u"  %s %4d  %s  %d (%s)\n", chosen ? u"*" : u" ", zone.id,
                                    padded(zone.name, 16), zone.state, stateMark(zone.state)));
    }
    String name;
    // The first zone with the selected id gives the name; if none matches, the last line shows the
    // id with an empty name.
    for (const ZoneInfo& zone : zones) {
        if (zone.id == selected && name.empty())
            name = zone.name;
    }
    print(m_out, String::format(u"Zone: %d %s\n", selected, name));
    std::fflush(m_out);
}

void ConsoleFrontEnd::DrawStatus(LauncherControl& launcher, bool force) {
    LauncherSnapshot s = launcher.GetSnapshot();
    // Done beyond total gives 0 rather than a wrapped unsigned difference.
    uint64_t left = s.totalBytes > s.doneBytes ? s.totalBytes - s.doneBytes : 0;
    String timeLeft = s.showSpeed ? TimeLeft(left, s.speed) : String();
    String line = s.statusLine + u"  " + ProgressBar(s.progress, 20);
    // A rate near zero would promise hours; say what is going on instead.
    if (m_stallWatch.stalled(s.showSpeed, s.speed, platform::clock().monotonicMs()))
        line += u"  stalled";
    else if (!timeLeft.empty())
        line += u"  " + timeLeft + u" left";
    // Below the limit, n failed tries show try n+1 and the address in use; at the limit the line
    // says every try failed.
    if (s.showSpeed && s.retryFailures > 0) {
        line += s.retryFailures < AutoSwitchDownload::kMaxFailures
                    ? String::format(u"  try %d of %d at %s", s.retryFailures + 1,
                                     AutoSwitchDownload::kMaxFailures, s.retryAddress)
                    : String::format(u"  %d tries failed", AutoSwitchDownload::kMaxFailures);
    }
    m_statusLine.Draw(line, force);
}

void ConsoleFrontEnd::ShowFinalState(const LauncherSnapshot& s, bool updateRan) {
    // A pending self-update is reported first, then a start without update, then no files changed,
    // then the count.
    String updated = s.updatedEntries == 1
                         ? String(u"1 file updated")
                         : String::format(u"%llu files updated", s.updatedEntries);
    String text;
    if (s.selfUpdatePending)
        text = updated + u"; restarting the launcher to finish the update";
    else if (!updateRan)
        text = u"Starting the game without an update";
    else if (s.updatedEntries == 0)
        text = u"Up to date; starting the game";
    else
        text = updated + u"; starting the game";
    print(m_out, text + u"\n");
    std::fflush(m_out);
}

bool ConsoleFrontEnd::ChooseRequestedZone(LauncherControl& launcher) {
    int32_t wanted = launcher.requestedZone();
    // A requested zone of 0 chooses nothing and succeeds.
    if (wanted == 0)
        return true;
    for (const ZoneInfo& zone : launcher.Zones()) {
        if (zone.id == wanted) {
            launcher.SetZone(zone.realid, zone.id, zone.name);
            return true;
        }
    }
    return false;
}

bool ConsoleFrontEnd::WaitForServerList(LauncherControl& launcher, FrontEndQueue& queue) {
    print(m_out, String(u"Fetching the server list...\n"));
    std::fflush(m_out);
    launcher.BeginServerListDownload();
    // A source that does not answer is given up only after a while: say that time passes.
    const uint64_t began = platform::clock().monotonicMs();
    uint64_t shownSeconds = 0;
    for (;;) {
        auto item = queue.take(std::chrono::seconds(1));
        uint64_t waited = (platform::clock().monotonicMs() - began) / 1000;
        // Without a terminal the notice appears at 5, 10, 15 s; on a terminal it first appears at
        // 5 s, then redraws every second.
        if (waited >= shownSeconds + kServerListPatienceSeconds ||
            (m_terminalOutput && shownSeconds > 0 && waited > shownSeconds)) {
            m_statusLine.Draw(String::format(u"no answer yet (%llu s)", waited), false);
            shownSeconds = waited;
        }
        if (!item)
            continue;
        m_statusLine.End();
        if (item->close || TakeStop(*item))
            return false;
        if (item->message != FrontEnd::kServerListDone)
            continue;
        // Any wParam other than 1 fails the wait, and Run then shows the snapshot's status text.
        if (item->wParam != 1)
            return false;
        launcher.ApplySelectedZone();
        launcher.SetZoneType(static_cast<int32_t>(item->lParam));
        // The --zone match is made before the states query, but a miss is reported only after the
        // table is printed, so the message can point to it.
        bool zoneFound = ChooseRequestedZone(launcher);
        // The zone states come from another server; show them when they arrive in time.
        // A query that ended without an answer (no such server, refused) ends the wait.
        if (launcher.QueueZoneStateQuery()) {
            auto deadline = std::chrono::steady_clock::now() + kZoneStateWait;
            while (std::chrono::steady_clock::now() < deadline) {
                bool ended = !launcher.ZoneStateQueryRunning();
                // Once the query has ended, the queue is read without waiting; the loop stops at
                // the states' arrival, at the first empty take after the end, or after two
                // seconds.
                auto state = queue.take(ended ? std::chrono::milliseconds(0) : kTick);
                if (state && state->message == FrontEnd::kZoneStateReady) {
                    launcher.ApplyZoneStates();
                    break;
                }
                if (ended && !state)
                    break;
            }
        }
        ShowZones(launcher);
        if (!zoneFound) {
            ShowError(String::format(
                u"velka2: no zone %d in the server list; the ids are in the table above",
                launcher.requestedZone()));
            // Tells Run the reason is already printed, so it does not add the status text.
            m_errorShown = true;
            return false;
        }
        return true;
    }
}

FrontEndLoop::Result ConsoleFrontEnd::Run(LauncherControl& launcher, FrontEndQueue& queue) {
    if (!WaitForServerList(launcher, queue)) {
        // A stop was already announced by TakeStop; any other failure prints the status text once.
        if (!m_errorShown && !m_stopped)
            ShowError(launcher.GetSnapshot().statusText);
        return kFailed;
    }
    // The start button: a running game is asked about first.
    bool updateRan = false;
    // A running game takes precedence over the update: yes starts the game without updating, and
    // without a terminal the answer is no.
    if (launcher.IsGameRunning()) {
        if (Ask(queue, u"檢測到velka2.exe進程正在運行，直接啟動嗎？", false)) {
            launcher.StartGame();
        } else {
            return kFailed;
        }
    } else if (launcher.BeginUpdate()) {
        updateRan = true;
    } else {
        // When BeginUpdate refuses, the message asks the player to choose a zone and press start;
        // the answer is ignored and the run fails.
        Ask(queue, u"請選擇遊戲區後再點開始遊戲", true);
        return kFailed;
    }
    uint64_t lastStatus = 0, lastSpeed = platform::clock().monotonicMs();
    for (;;) {
        auto item = queue.take(kTick);
        // A stop is checked before close, so a stopped run never prints a final state.
        if (item && TakeStop(*item))
            return kFailed;
        if (item && item->close) {
            // On close the last figures are drawn despite throttling, the line is ended and the
            // summary printed before returning kProcessPending.
            DrawStatus(launcher, true);
            m_statusLine.End();
            ShowFinalState(launcher.GetSnapshot(), updateRan);
            return kProcessPending;
        }
        if (item && item->message == FrontEnd::kZoneStateReady)
            launcher.ApplyZoneStates();
        if (item && item->message == FrontEnd::kNetworkEntry)
            launcher.OnNetworkEntry(item->wParam);
        uint64_t now = platform::clock().monotonicMs();
        if (now - lastSpeed >= kSpeedEveryMs) {
            launcher.SpeedTick();
            lastSpeed = now;
        }
        // The state is read every tick, so a failure ends the loop within about 100 ms.
        if (launcher.GetSnapshot().state == LauncherControl::kFailed) {
            // The error goes to standard error; on a terminal that is the same screen, so the
            // status line is removed rather than redrawn with the same text.
            if (m_terminalOutput)
                m_statusLine.Clear();
            else
                DrawStatus(launcher, true);
            LauncherSnapshot failed = launcher.GetSnapshot();
            ShowError(failed.statusText);
            // The status text blames the network; a file this computer could not write is
            // named with its reason, and where the log is.
            if (!failed.localFailure.empty())
                ShowError(u"velka2: " + failed.localFailure + LogLocation());
            return kFailed;
        }
        if (now - lastStatus >= kStatusEveryMs) {
            DrawStatus(launcher, false);
            lastStatus = now;
        }
    }
}
