/*
 * Implements the skinned button: enter, leave, press and release events keep hot and pushed flags
 * that choose the painted state image and text colour. A completed click or Space calls Activate,
 * which notifies the window. Presses, releases and double clicks are also sent as low-level events
 * to subscribers.
 */
#include "ui/toolkit/CButtonUI.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/toolkit/CTileLayoutUI.h"
#include "ui/toolkit/SkinValues.h"

namespace dui {

CButtonUI::CButtonUI(QWidget* parent) : CLabelUI(parent) {
    SetTextStyle(Qt::AlignCenter);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

CControlUI* CButtonUI::GetInterface(const QString& name) {
    // Answers "Button" itself and defers other names to the label, so a lookup can test whether a
    // control is a button.
    return name == QStringLiteral("Button") ? this : CLabelUI::GetInterface(name);
}

// Hidden buttons also do nothing and return false.
bool CButtonUI::Activate() {
    if (!isEnabled() || !isVisible())
        return false;
    Notify(QStringLiteral("click"));
    // Items of a tile layout also tell the window which item was chosen.
    if (dynamic_cast<CTileLayoutUI*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        Notify(QStringLiteral("itemclick"));
    return true;
}

void CButtonUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("normalimage"))
        m_normalImage = value;
    else if (name == QStringLiteral("hotimage"))
        m_hotImage = value;
    else if (name == QStringLiteral("pushedimage"))
        m_pushedImage = value;
    else if (name == QStringLiteral("disabledimage"))
        m_disabledImage = value;
    else if (name == QStringLiteral("focusedimage"))
        m_focusedImage = value;
    else if (name == QStringLiteral("hottextcolor"))
        m_hotTextColor = SkinValues::color(value);
    else
        CLabelUI::SetAttribute(name, value);
    update();
}

// Priority runs disabled, pushed, hot, focused, each only if its image is set; e.g. a hot, focused
// button without a hot image draws the focused image, and with neither image the normal one.
void CButtonUI::PaintStatusImage(QPainter& painter) {
    QString image = m_normalImage;
    if (!isEnabled() && !m_disabledImage.isEmpty())
        image = m_disabledImage;
    else if (m_pushed && !m_pushedImage.isEmpty())
        image = m_pushedImage;
    else if (m_hot && !m_hotImage.isEmpty())
        image = m_hotImage;
    else if (hasFocus() && !m_focusedImage.isEmpty())
        image = m_focusedImage;
    DrawImage(painter, image, rect());
}

QColor CButtonUI::CurrentTextColor() const {
    // A disabled button never takes the hot colour, even under the mouse.
    if (isEnabled() && m_hot && m_hotTextColor.isValid())
        return m_hotTextColor;
    return CLabelUI::CurrentTextColor();
}

void CButtonUI::enterEvent(QEnterEvent*) {
    m_hot = true;
    update();
}

void CButtonUI::leaveEvent(QEvent*) {
    m_hot = false;
    update();
}

void CButtonUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pushed = true;
    update();
    SendEvent(UIEVENT_BUTTONDOWN, event->position().toPoint());
}

void CButtonUI::mouseReleaseEvent(QMouseEvent* event) {
    // The pushed check ignores a release whose press began elsewhere; the click fires only if the
    // pointer is still inside, so dragging off cancels it.
    if (event->button() != Qt::LeftButton || !m_pushed)
        return;
    m_pushed = false;
    update();
    SendEvent(UIEVENT_BUTTONUP, event->position().toPoint());
    if (rect().contains(event->position().toPoint()))
        Activate();
}

void CButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Sets pushed without clicking, so the release that follows a double click still activates.
    m_pushed = true;
    SendEvent(UIEVENT_DBLCLICK, event->position().toPoint());
}

void CButtonUI::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        Activate();
        return;
    }
    CLabelUI::keyPressEvent(event);
}

void CButtonUI::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Clearing pushed when the enabled state changes keeps a press made before disabling from
        // completing.
        m_pushed = false;
        update();
    }
    CLabelUI::changeEvent(event);
}

}  // namespace dui
