#pragma once

#include <deque>
#include <functional>
#include <map>

#include "ui/toolkit/WindowImplBase.h"

namespace dui {

// The launcher's window base: click handlers by control name, the registry of open
// dialogs, the close button's rule, timers by id and self-deletion.
class DialogBase : public WindowImplBase {
public:
    using ClickHandler = std::function<void(TNotifyUI&)>;

    // autoDelete: the object deletes itself once its window has closed; its owner must
    // then forget it (a QPointer does).
    explicit DialogBase(bool autoDelete);
    ~DialogBase() override;

    QString GetWindowClassName() const override { return QStringLiteral("#VKA2_DownloaderDlg"); }
    // A second handler for the same name replaces the first.
    void BindClick(const QString& name, ClickHandler handler);
    // Asked when "btn_close" is clicked; false keeps the window open.
    virtual bool CanClose() { return true; }
    virtual void OnTimer(int id) {}

    // The dialogs whose windows exist, oldest first.
    static const std::deque<DialogBase*>& OpenDialogs();

protected:
    void Notify(TNotifyUI& msg) override;
    void OnCreate() override;
    void OnClose(int result) override;
    void OnFinalMessage() override;
    void HandleTimer(int id) override { OnTimer(id); }

private:
    bool m_autoDelete;
    std::map<QString, ClickHandler> m_clickMap;
};

}  // namespace dui
