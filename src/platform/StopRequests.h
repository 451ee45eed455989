#pragma once

#include <functional>

namespace platform {

// Requests from outside to end the program: Ctrl-C at the terminal, the system asking the
// program to terminate, the terminal going away. Watched, they no longer end the process
// at once; the program closes in order (downloads aborted, packs closed) and then exits
// with the status the request calls for.
class StopRequests {
public:
    // The exit status the request calls for (POSIX: 128 plus the signal's number, so 130
    // for Ctrl-C, 143 for a terminate request, 129 for a lost terminal).
    using Handler = std::function<void(int exitStatus)>;

    virtual ~StopRequests() = default;
    // From the main thread, once, before the work that must not be cut short. `onStop` runs
    // on a thread of its own, once per request. A second request of the same kind ends the
    // process at once, for when the orderly close itself hangs. False when the requests
    // could not be watched (they then end the process as before). A reader of the output
    // that went away (a closed pipe) is no request: writes to it fail and the work goes on.
    virtual bool watch(Handler onStop) = 0;
    // Requests end the process again. When it returns, `onStop` is no longer running and is
    // not called again.
    virtual void unwatch() = 0;
};

StopRequests& stopRequests();

}  // namespace platform
