#pragma once

#include <cstdint>
#include <cstdio>

#include "console/ConsoleStatusLine.h"
#include "kernel/String.h"
#include "launcher/FrontEndLoop.h"

class CheckList;
class ConsoleFrontEnd;

// "Launcher --check": runs the repair checker's four checks in the console. One line per
// check as it starts, its status text while it runs (redrawn in place with the overall
// progress on a terminal), its verdict, then the number of checks that failed. When local
// packs were found damaged it offers the repair (asked on a terminal, yes with --repair),
// which is the normal update and game start of the console front end: the update fetches
// the damaged entries again.
class ConsoleCheckFrontEnd : public FrontEndLoop {
public:
    // update: the console front end that asks the question and runs the repair.
    ConsoleCheckFrontEnd(ConsoleFrontEnd& update, std::FILE* out, bool terminalOutput, bool repair);

    Result Run(LauncherControl& launcher, FrontEndQueue& queue) override;
    void ShowStartFailure(const String& line) override;
    void ShowNotice(const String& line) override;

private:
    // Runs the checks; false when the run was closed before its end.
    bool RunChecks(CheckList& list, FrontEndQueue& queue);

    ConsoleFrontEnd& m_update;
    std::FILE* m_out;
    ConsoleStatusLine m_statusLine;
    bool m_repair;
};
