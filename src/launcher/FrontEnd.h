#pragma once

#include <cstdint>

// What the main logic and its workers ask of the front end (the window or the console).
// Every call only enqueues: the front end handles the message on its own thread, never on
// the caller's, so no worker writes config.ini or destroys the main logic.
class FrontEnd {
public:
    enum Message : uint32_t {
        kServerListDone = 6025,  // wParam 1 on success, lParam the source index
        kNetworkEntry = 6032,    // wParam the entry code
        kZoneStateReady = 6035,
    };

    virtual ~FrontEnd() = default;
    virtual void post(uint32_t message, int64_t wParam, int64_t lParam) = 0;
    // Ends the run: the front end closes and the pending process start follows.
    virtual void postClose() = 0;
};
