#include "launcher/FrontEndQueue.h"

void FrontEndQueue::post(uint32_t message, int64_t wParam, int64_t lParam) {
    push(Item{false, message, wParam, lParam});
}

void FrontEndQueue::postClose() {
    push(Item{true, 0, 0, 0});
}

void FrontEndQueue::push(const Item& item) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_items.push_back(item);
    }
    m_ready.notify_one();
    std::lock_guard<std::mutex> guard(m_wakeUpMutex);
    if (m_wakeUp)
        m_wakeUp();
}

void FrontEndQueue::setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard<std::mutex> guard(m_wakeUpMutex);
    m_wakeUp = std::move(wakeUp);
}

std::optional<FrontEndQueue::Item> FrontEndQueue::take(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_ready.wait_for(lock, timeout, [&] { return !m_items.empty(); }))
        return std::nullopt;
    Item item = m_items.front();
    m_items.pop_front();
    return item;
}
