#pragma once

#include <vector>

#include "kernel/Singleton.h"
#include "kernel/String.h"

// The application object: the command-line flags and the process to start once the front
// end has closed. Exactly one exists for the run.
class LauncherApp : public Singleton<LauncherApp> {
public:
    // Reads "restart", "debug" (first argument only, whole and case-sensitive) and the first
    // "--brenna" that has a value. args[0] is the program.
    void parseCommandLine(const std::vector<String>& args);

    bool useDirectStart = false;  // start with the direct process call only
    bool restarted = false;
    bool selfUpdateEnabled = true;
    String startFile;  // empty: start nothing
    String startDir;   // also the new process's working directory
    String startParams;
    String channelArgs;  // "--brenna <value>", passed on to the game and a restart
};
