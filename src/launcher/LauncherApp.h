#pragma once

#include <string>
#include <vector>

#include "kernel/Singleton.h"
#include "kernel/String.h"

class FrontEndLoop;

// The application object: the command-line flags, the run, and the process start once the
// front end has closed. Exactly one exists for the run.
class LauncherApp : public Singleton<LauncherApp> {
public:
    // The whole run: crash handler, working directory, log, command line, the ".back"
    // chores, the front end's loop, then the pending process start. The exit status: 0 when
    // a process was started or the front end finished what it was asked without one, 1 when
    // the run failed or the start did, 2 for a set-up error, and after a stop request
    // (Ctrl-C, a terminate request, a lost terminal) the status it calls for (130, 143,
    // 129), with nothing started.
    int Run(const std::vector<String>& args, FrontEndLoop& frontEnd);

    // Reads "restart", "debug" (first argument only, whole and case-sensitive), the first
    // "--brenna" that has a value and the first "--zone" with a zone id. Anything else is
    // ignored (portals pass their own) and kept in ignoredArgs. args[0] is the program.
    void parseCommandLine(const std::vector<String>& args);
    // What is wrong with the arguments for a usage error, else empty: a "--zone" must be
    // followed by a zone id.
    static String UsageError(const std::vector<String>& args);

    bool restarted = false;
    bool selfUpdateEnabled = true;
    String channelArgs;  // "--brenna <value>", passed on to the game and a restart
    int32_t zone = 0;    // "--zone <id>": the zone to choose, 0 for none
    std::vector<String> ignoredArgs;
    // The publisher's public key fixed at build time, 64 hex digits; empty for none.
    std::string publisherKey;
};
