#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "kernel/Singleton.h"
#include "kernel/ThreadPool.h"
#include "launcher/checker/CheckContext.h"
#include "launcher/checker/CheckItem.h"

// The repair checker's four checks, run one after another on the list's own thread
// ("CheckThreadPool"): runtime libraries, DirectX files, patch servers, local packs. The
// front end (the checking dialog or the console) calls initUI once, start() when the player
// asks for the run, and update() every 500 ms from its own thread; update() finishes the
// check that has ended, starts the next one and refreshes the rows. Checks never touch a
// front end.
class CheckList : public Singleton<CheckList> {
public:
    // Pages of the result area: the run in progress, no problem found, problems found.
    enum ResultPage : int32_t { kInProgress = 0, kNoProblem = 1, kProblems = 2 };

    explicit CheckList(const CheckContext& context);
    ~CheckList() override;

    // Front end's thread: no check yet, every row prepared.
    void initUI();
    // "Start": the first check is queued by the next update().
    void start() { requestNext(); }
    // Called by each check at the end of its run (pool thread) and by start(). Does nothing
    // but log the "failured" line once the pool has been stopped.
    void requestNext();
    // The front end's timer.
    void update();
    // Ends the run: a running check leaves at its next entry; waits for it. Any later
    // requestNext() changes nothing. Also done by the destructor.
    void stop();

    const std::vector<std::unique_ptr<CheckItem>>& items() const { return m_items; }
    int32_t current() const { return m_current.load(); }
    bool running() const { return m_running.load(); }
    // All four checks have been finished.
    bool finished() const { return m_finished; }
    int32_t resultPage() const { return m_resultPage; }
    ThreadPool& pool() { return m_pool; }
    const CheckContext& context() const { return m_context; }

    // The overall progress, 0 to 100: set by the checks, shown by the front end. A class
    // that overrides it stops the list in its own destructor, while it is still whole.
    virtual void setProgress(int32_t value) { m_progress.store(value); }
    int32_t progress() const { return m_progress.load(); }

    std::atomic<int32_t> errorCount{0};  // checks that ended with an error

private:
    CheckContext m_context;
    std::atomic<int32_t> m_progress{0};
    ThreadPool m_pool{u"CheckThreadPool"};
    std::vector<std::unique_ptr<CheckItem>> m_items;
    std::atomic<int32_t> m_current{-1};  // written on the front end's thread only
    std::atomic<bool> m_advance{false};
    std::atomic<bool> m_running{false};
    bool m_finished = false;
    int32_t m_resultPage = kInProgress;
};
