#pragma once

#include "kernel/String.h"

class FrontEndQueue;
class LauncherControl;

// A front end (the window or the console): drives the launcher from the front end's own
// thread until the run ends, taking what the workers post from the queue.
class FrontEndLoop {
public:
    enum Result {
        kProcessPending = 0,  // the run asked for a process start (the game or a restart)
        kFailed = 1,          // the run ended in the error state or was abandoned
        kDone = 2,            // the run did what was asked and starts nothing
    };

    virtual ~FrontEndLoop() = default;
    virtual Result Run(LauncherControl& launcher, FrontEndQueue& queue) = 0;
    // Shown when the pending process could not be started.
    virtual void ShowStartFailure(const String& line) = 0;
    // A line for the player beside the run's own display (standard error, also with the
    // window), for what the log cannot tell because there is none.
    virtual void ShowNotice(const String& line) = 0;
};
