#pragma once

#include <QPoint>
#include <QString>

namespace dui {

class CControlUI;

// Low-level input that a control passes to its subscribers before its own handling.
enum EventType {
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
};

struct TEventUI {
    EventType Type;
    CControlUI* pSender = nullptr;
    QPoint ptMouse;
};

// A named notification for the window that owns the control: "click", "selectchanged",
// "itemclick", "itemselect", "windowinit", "timer" (wParam: the timer id).
struct TNotifyUI {
    QString sType;
    CControlUI* pSender = nullptr;
    qint64 wParam = 0;
};

}  // namespace dui
