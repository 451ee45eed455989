#pragma once

#include "kernel/CLock.h"
#include "kernel/Mutex.h"
#include "kernel/String.h"
#include "kernel/ThreadPool.h"

class CheckList;

// One check of the repair checker. run() executes on the list's pool thread and only writes
// the status text, the error flag and the list's counters; the other operations run on the
// front end's thread, which polls the list and draws each check's row from row().
class CheckItem : public ThreadPool::Task {
public:
    // The row's animation: none yet, the check running, or its verdict ("列表正確.gif" /
    // "列表異常.gif").
    enum class Mark { kNone, kRunning, kPassed, kFailed };
    struct Row {
        bool shown = false;  // text and animation visible
        String text;
        Mark mark = Mark::kNone;
        bool repairShown = false;
    };

    CheckItem(String name, CheckList& owner);
    ~CheckItem() override = default;

    // Front end's thread. initUI hides the row and sets the first status text; update copies
    // the status text into the row; onStart shows the row; onFinished shows the verdict and
    // counts an error.
    virtual void initUI();
    void update();
    virtual void onStart();
    virtual void onFinished() = 0;
    // Whether the row's repair button does something (the front end binds it).
    virtual bool hasRepair() const { return false; }
    // Any thread: a running check should end soon (its pool is being stopped).
    virtual void abort() {}

    const String& name() const { return m_name; }
    const Row& row() const { return m_row; }
    String statusText() const;
    bool hasError() const;

    bool done = false;  // finished on the front end's thread

protected:
    // Status text and error flag change together.
    void setStatus(const String& text, bool error);
    void setError(bool error);
    // The list's pool has been stopped: the check leaves its loops.
    bool stopped() const;
    void showVerdict(bool failed, const String& text);

    CheckList& m_owner;
    Row m_row;

private:
    String m_name;
    mutable CLock m_lock;
    String m_status GUARDED_BY(m_lock);
    bool m_error GUARDED_BY(m_lock) = false;
};
