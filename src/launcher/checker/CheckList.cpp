/*
 * Builds the four checks in a fixed order and runs them one at a time on a one-thread pool. A
 * check signals its end by calling requestNext from the pool thread, which sets m_advance. The
 * front end's periodic update() sees that flag, finishes the ended check's row and queues the next
 * check. After the last check, update() chooses the result page from errorCount.
 */
#include "launcher/checker/CheckList.h"

#include "kernel/Log.h"
#include "launcher/checker/DirectXCheckItem.h"
#include "launcher/checker/FileServerCheckItem.h"
#include "launcher/checker/LocalResourceCheckItem.h"
#include "launcher/checker/RunTimeLibraryCheckItem.h"

CheckList::CheckList(const CheckContext& context) : m_context(context) {
    m_items.push_back(std::make_unique<RunTimeLibraryCheckItem>(*this));
    m_items.push_back(std::make_unique<DirectXCheckItem>(*this));
    m_items.push_back(std::make_unique<FileServerCheckItem>(*this));
    m_items.push_back(std::make_unique<LocalResourceCheckItem>(*this));
    // One thread, so a queued check never runs at the same time as another.
    m_pool.start(1);
}

CheckList::~CheckList() {
    stop();
}

void CheckList::stop() {
    // Checks are aborted first, so one blocked in a download can return before the pool is
    // stopped.
    for (auto& item : m_items) item->abort();
    m_pool.stop(false);
}

void CheckList::initUI() {
    m_progress.store(0);
    m_current.store(-1);
    for (auto& item : m_items) item->initUI();
}

void CheckList::requestNext() {
    if (!m_pool.running()) {
        LogErrorA("CheckList::startNext(%d) failured", m_current.load());
        return;
    }
    LogInfoA("CheckList::startNext(%d)", m_current.load());
    m_advance.store(true);
    m_running.store(true);
}

void CheckList::update() {
    if (!m_running.load())
        return;
    // Cleared before the next check is queued: a quick check may request its successor before
    // this update has returned.
    if (m_advance.exchange(false)) {
        const auto count = static_cast<int32_t>(m_items.size());
        int32_t current = m_current.load();
        if (current >= 0 && current < count) {
            CheckItem& item = *m_items[current];
            item.done = true;
            item.onFinished();
            LogInfoW(u"%s finished", item.name());
        }
        // From -1 the first update starts item 0. After item 3 finishes, current becomes 4, which
        // equals count, and the run ends.
        current = current < 0 ? 0 : current + 1;
        m_current.store(current);
        if (current < count) {
            CheckItem& item = *m_items[current];
            m_pool.addTask(&item);
            LogInfoW(u"%s start", item.name());
            item.onStart();
        } else {
            m_running.store(false);
            m_finished = true;
            m_resultPage = errorCount.load() != 0 ? kProblems : kNoProblem;
        }
    }
    // Finished rows are skipped, because update() would overwrite their verdict text with the
    // status text.
    for (auto& item : m_items) {
        if (!item->done)
            item->update();
    }
}
