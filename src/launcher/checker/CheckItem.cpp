/*
 * Holds the row and status handling shared by the repair checks. The pool thread writes the status
 * text and the error flag together under m_lock, and the front end's thread reads them to fill the
 * row it draws. The derived onFinished chooses the verdict that showVerdict puts into the row.
 */
#include "launcher/checker/CheckItem.h"

#include "launcher/checker/CheckList.h"

CheckItem::CheckItem(String name, CheckList& owner)
    : ThreadPool::Task(false), m_owner(owner), m_name(std::move(name)) {}

void CheckItem::initUI() {
    // Resets every row field to its default: hidden, no text, no mark and no repair button.
    m_row = Row();
}

void CheckItem::update() {
    m_row.text = statusText();
}

void CheckItem::onStart() {
    m_row.shown = true;
    m_row.mark = Mark::kRunning;
}

String CheckItem::statusText() const {
    ScopedLock<CLock> guard(m_lock);
    return m_status;
}

bool CheckItem::hasError() const {
    ScopedLock<CLock> guard(m_lock);
    return m_error;
}

void CheckItem::setStatus(const String& text, bool error) {
    ScopedLock<CLock> guard(m_lock);
    m_status = text;
    m_error = error;
}

void CheckItem::setError(bool error) {
    ScopedLock<CLock> guard(m_lock);
    m_error = error;
}

bool CheckItem::stopped() const {
    // Tied to the owner's pool, so once CheckList::stop stops it, every check's loops see this and
    // leave.
    return !m_owner.pool().running();
}

void CheckItem::showVerdict(bool failed, const String& text) {
    m_row.shown = true;
    m_row.text = text;
    m_row.mark = failed ? Mark::kFailed : Mark::kPassed;
    // The repair button is offered only with a failed verdict.
    m_row.repairShown = failed;
}
