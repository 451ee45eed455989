/*
 * Wraps a QComboBox as a child filling the whole control, stores each item's tag as item data and
 * turns the box's activated signal into an "itemselect" notification.
 */
#include "ui/toolkit/CComboUI.h"

#include <QAbstractItemView>

#include "ui/toolkit/WindowImplBase.h"

namespace dui {

CComboUI::CComboUI(QWidget* parent) : CLabelUI(parent), m_box(new QComboBox(this)) {
    m_box->setFocusPolicy(Qt::TabFocus);
    // activated fires only on the player's choice, so SelectItem from code sends no notification.
    QObject::connect(m_box, &QComboBox::activated, this,
                     [this](int) { Notify(QStringLiteral("itemselect")); });
    applyStyle();
}

CControlUI* CComboUI::GetInterface(const QString& name) {
    return name == QStringLiteral("Combo") ? this : CLabelUI::GetInterface(name);
}

int CComboUI::AddItem(const QString& text, qint64 tag) {
    m_box->addItem(text, QVariant::fromValue(tag));
    return m_box->count() - 1;
}

bool CComboUI::SelectItem(int index) {
    // Out-of-range indices, including -1, return false and leave the selection unchanged.
    if (index < 0 || index >= m_box->count())
        return false;
    m_box->setCurrentIndex(index);
    return true;
}

qint64 CComboUI::GetItemTag(int index) const {
    // An invalid index yields a null QVariant, which converts to 0.
    return m_box->itemData(index).toLongLong();
}

void CComboUI::SetAttribute(const QString& name, const QString& value) {
    CLabelUI::SetAttribute(name, value);
    if (name == QStringLiteral("name"))
        m_box->setAccessibleName(value);
    applyStyle();
}

void CComboUI::resizeEvent(QResizeEvent*) {
    // The box follows the control's size on every resize; the style is reapplied so it picks up
    // the manager's font once one is set.
    m_box->setGeometry(rect());
    applyStyle();
}

void CComboUI::applyStyle() {
    if (GetManager())
        m_box->setFont(GetManager()->GetFont(GetFont()));
    // A flat dark box that matches the skin's fields; the list uses the same colours.
    m_box->setStyleSheet(QStringLiteral(
        "QComboBox { background: #1B2130; color: #E6EAF0; border: 1px solid #3A4458;"
        " border-radius: 4px; padding: 0 8px; }"
        "QComboBox:hover { border-color: #4C8DF6; }"
        "QComboBox::drop-down { border: none; width: 22px; }"
        "QComboBox QAbstractItemView { background: #1B2130; color: #E6EAF0;"
        " selection-background-color: #2F6FE0; border: 1px solid #3A4458; outline: 0; }"));
}

}  // namespace dui
