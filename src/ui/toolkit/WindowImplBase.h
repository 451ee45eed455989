#pragma once

#include <QFont>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "ui/toolkit/SkinLayout.h"
#include "ui/toolkit/UIEvents.h"

class QEventLoop;
class QTimer;

namespace dui {

class CButtonUI;
class CControlUI;
class COptionUI;

// A window built from one layout file of the skin: a frameless widget of the layout's
// fixed size, scaled down to fit the screen's available area when it is larger (never cut
// off). Delivers its controls' notifications to Notify, runs timers by id, closes with a
// result (queued, like a posted close message) and can run modally.
class WindowImplBase : public QWidget {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    virtual QString GetWindowClassName() const = 0;
    virtual QString GetSkinFile() const = 0;
    // Controls of the program's own kinds, asked for by the layout; null when unknown.
    virtual CControlUI* CreateControl(const QString& kind) { return nullptr; }

    // Builds the window from its layout, as a child window of owner when given. A layout
    // that does not parse in a replacement skin makes the run fall back to the embedded
    // skin; false only when even that fails.
    bool Create(QWidget* owner, const QString& title);
    // Centres over the owner, or on the screen without one.
    void CenterWindow();
    void ShowWindow(bool show = true);
    void Minimize();
    // Closes the window with a result, from the event loop (never inside the caller).
    // Nothing happens when the window has already closed.
    void Close(int result);
    // Shows the window, blocks input to its owner and runs until it closes; its result.
    int ShowModal();
    bool IsClosed() const { return m_closed; }

    CControlUI* FindControl(const QString& name) const;
    template <typename T>
    T* FindControl(const QString& name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    // Like FindControl, but a missing control is logged (once per name and window).
    template <typename T>
    T* FindRequired(const QString& name) {
        T* control = FindControl<T>(name);
        if (!control)
            ReportMissing(name);
        return control;
    }
    QList<COptionUI*> OptionGroup(const QString& group) const;
    // Return in the window clicks this button while it is enabled.
    void SetDefaultButton(CButtonUI* button);

    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsTimerActive(int id) const;

    QFont GetFont(int index) const;
    double Scale() const { return m_scale; }
    QSize SkinSize() const { return m_layout.size(); }
    void SendNotify(CControlUI* sender, const QString& type, qint64 wParam = 0);

protected:
    virtual void InitWindow() {}
    virtual void Notify(TNotifyUI& msg) {}
    // After the controls exist, before InitWindow.
    virtual void OnCreate() {}
    // The window is closing with result; it is hidden right after.
    virtual void OnClose(int result) {}
    // The window is gone; the object may delete itself here.
    virtual void OnFinalMessage() {}
    virtual void HandleTimer(int id) {}
    // The system's close command (the window manager's close, Alt+F4).
    virtual void OnSysClose() { Close(2); }
    // Escape closes a dialog as Cancel; a window without an owner ignores it.
    virtual void OnEscape();

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool LoadLayout(QString* reason);
    void HandleClose(int result);
    void ReportMissing(const QString& name);

    SkinLayout m_layout;
    CControlUI* m_root = nullptr;
    double m_scale = 1.0;
    QRect m_caption;  // skin pixels
    QMap<int, QTimer*> m_timers;
    QSet<QString> m_reportedMissing;
    QPointer<CButtonUI> m_defaultButton;
    bool m_closed = false;
    QEventLoop* m_modalLoop = nullptr;
    int* m_modalResult = nullptr;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

}  // namespace dui
