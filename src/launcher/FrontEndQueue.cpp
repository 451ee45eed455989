/*
 * Pushes front-end items from any thread under a mutex, signals one waiter and runs the wake-up
 * hook. take pops items in arrival order, waiting up to a timeout.
 */
#include "launcher/FrontEndQueue.h"

void FrontEndQueue::post(uint32_t message, int64_t wParam, int64_t lParam) {
    push(Item{false, message, wParam, lParam});
}

void FrontEndQueue::postClose() {
    push(Item{true, 0, 0, 0});
}

void FrontEndQueue::postStop() {
    push(Item{false, 0, 0, 0, true});
}

void FrontEndQueue::push(const Item& item) {
    {
        MutexLock guard(m_mutex);
        m_items.push_back(item);
    }
    // The wake-up runs under its own mutex, so setWakeUp blocks until a running wake-up ends.
    m_ready.notifyOne();
    MutexLock guard(m_wakeUpMutex);
    if (m_wakeUp)
        m_wakeUp();
}

void FrontEndQueue::setWakeUp(std::function<void()> wakeUp) {
    MutexLock guard(m_wakeUpMutex);
    m_wakeUp = std::move(wakeUp);
}

std::optional<FrontEndQueue::Item> FrontEndQueue::take(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(m_mutex);
    bool timedOut = false;
    while (m_items.empty() && !timedOut) timedOut = !m_ready.waitUntil(m_mutex, deadline);
    if (m_items.empty())
        return std::nullopt;
    Item item = m_items.front();
    m_items.pop_front();
    return item;
}
