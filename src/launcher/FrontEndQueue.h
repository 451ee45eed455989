#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "kernel/CondVar.h"
#include "kernel/Mutex.h"
#include "launcher/FrontEnd.h"

// A FrontEnd that queues everything for a loop on the front end's thread to take.
class FrontEndQueue : public FrontEnd {
public:
    struct Item {
        bool close = false;
        uint32_t message = 0;
        int64_t wParam = 0;
        int64_t lParam = 0;
        // A request from outside to end the program (Ctrl-C, a terminate request): the front
        // end ends its run, starting nothing.
        bool stop = false;
    };

    void post(uint32_t message, int64_t wParam, int64_t lParam) override;
    void postClose() override;
    void postStop();
    // The next item, waiting at most timeout; nothing when none arrived.
    std::optional<Item> take(std::chrono::milliseconds timeout) EXCLUDES(m_mutex);
    // Called after each push, on the pushing thread, outside the queue's lock, so that an
    // event-driven front end can schedule a take on its own thread. Empty to stop; after
    // setWakeUp returns, the earlier function is no longer running or called.
    void setWakeUp(std::function<void()> wakeUp) EXCLUDES(m_wakeUpMutex);

private:
    void push(const Item& item) EXCLUDES(m_mutex);

    Mutex m_mutex;
    CondVar m_ready;
    std::deque<Item> m_items GUARDED_BY(m_mutex);
    Mutex m_wakeUpMutex;  // held while the wake-up runs
    std::function<void()> m_wakeUp GUARDED_BY(m_wakeUpMutex);
};
