#pragma once

#include <cstdint>
#include <cstdio>

#include "console/ConsoleStatusLine.h"
#include "console/StallWatch.h"
#include "kernel/String.h"
#include "launcher/FrontEndLoop.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/LauncherControl.h"

// The launcher without a window: the same flow as the main window, shown on a terminal or
// written to a log-like stream. It lists the zones with their states and the chosen zone,
// starts the update at once, and keeps one status line (redrawn in place on a terminal, at
// most one line a second otherwise). Questions are asked on standard input when it is a
// terminal; otherwise the safer answer is taken.
class ConsoleFrontEnd : public FrontEndLoop {
public:
    ConsoleFrontEnd(std::FILE* out, std::FILE* err, std::FILE* in, bool interactive,
                    bool terminalOutput);

    Result Run(LauncherControl& launcher, FrontEndQueue& queue) override;
    void ShowStartFailure(const String& line) override;
    void ShowNotice(const String& line) override;

    // "[#####.....]  45%" and the time left, for the status line.
    static String ProgressBar(int32_t percent, int width);
    static String TimeLeft(uint64_t remainingBytes, uint32_t bytesPerSecond);

    // A message box: the text on standard error, and on a terminal a question answered on
    // standard input. Without a terminal the answer is `fallback`. A stop request taken from
    // the queue while the question waits answers no.
    bool Ask(FrontEndQueue& queue, const String& text, bool fallback);
    // Whether the item is a stop request (Ctrl-C, a terminate request); the first one is
    // announced, as the run now closes.
    bool TakeStop(const FrontEndQueue::Item& item);
    bool stopped() const { return m_stopped; }

private:
    void ShowError(const String& text);
    // " (log: <path>)", or that there is none.
    static String LogLocation();
    void ShowZones(LauncherControl& launcher);
    void DrawStatus(LauncherControl& launcher, bool force);
    // The one line that says how the run ended: up to date, n files updated, or restarting.
    void ShowFinalState(const LauncherSnapshot& s, bool updateRan);
    // Chooses the zone given with --zone; false when the list has no such zone.
    bool ChooseRequestedZone(LauncherControl& launcher);
    // Waits for the server list; false when it failed.
    bool WaitForServerList(LauncherControl& launcher, FrontEndQueue& queue);

    std::FILE* m_out;
    std::FILE* m_err;
    std::FILE* m_in;
    bool m_interactive;
    ConsoleStatusLine m_statusLine;
    bool m_terminalOutput;
    bool m_errorShown = false;
    bool m_stopped = false;
    StallWatch m_stallWatch;
};
