/*
 * Keeps each created dialog in a process-wide list in creation order and removes it on close or
 * destruction. Routes click notifications: btn_close goes through CanClose and closes with result
 * 2, and other names run the handler bound with BindClick. Auto-deleting dialogs schedule their
 * own deletion at the final message.
 */
#include "ui/DialogBase.h"

#include <algorithm>

#include "ui/toolkit/CControlUI.h"

namespace dui {

namespace {

std::deque<DialogBase*>& registry() {
    static std::deque<DialogBase*> dialogs;
    return dialogs;
}

// Removes only the first matching entry. An absent dialog leaves the list unchanged, so closing
// and then destroying a dialog removes it once.
void leaveRegistry(DialogBase* dialog) {
    auto& dialogs = registry();
    auto it = std::find(dialogs.begin(), dialogs.end(), dialog);
    if (it != dialogs.end())
        dialogs.erase(it);
}

}  // namespace

DialogBase::DialogBase(bool autoDelete) : m_autoDelete(autoDelete) {}

DialogBase::~DialogBase() {
    // A window destroyed without closing (its owner went first) leaves no stale entry.
    leaveRegistry(this);
}

void DialogBase::BindClick(const QString& name, ClickHandler handler) {
    m_clickMap[name] = std::move(handler);
}

const std::deque<DialogBase*>& DialogBase::OpenDialogs() {
    return registry();
}

void DialogBase::Notify(TNotifyUI& msg) {
    if (msg.sType != QStringLiteral("click") || !msg.pSender)
        return;
    QString name = msg.pSender->GetName();
    if (name == QStringLiteral("btn_close")) {
        if (CanClose())
            Close(2);
        return;
    }
    auto it = m_clickMap.find(name);
    if (it != m_clickMap.end()) {
        // The handler may rebind its own name; call a copy.
        ClickHandler handler = it->second;
        handler(msg);
    }
}

void DialogBase::OnCreate() {
    registry().push_back(this);
}

void DialogBase::OnClose(int) {
    leaveRegistry(this);
}

void DialogBase::OnFinalMessage() {
    if (m_autoDelete)
        deleteLater();
}

}  // namespace dui
