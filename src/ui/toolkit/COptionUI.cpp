/*
 * Gives a button a lasting selected state. Activate runs the button's own handling and then
 * selects or toggles; Selected clears the other options of the same group through the window's
 * option group list. While selected and enabled, the selected images replace the button's status
 * image.
 */
#include "ui/toolkit/COptionUI.h"

#include "ui/toolkit/SkinValues.h"
#include "ui/toolkit/WindowImplBase.h"

namespace dui {

COptionUI::COptionUI(QWidget* parent) : CButtonUI(parent) {}

CControlUI* COptionUI::GetInterface(const QString& name) {
    return name == QStringLiteral("Option") ? this : CButtonUI::GetInterface(name);
}

bool COptionUI::Activate() {
    // When the button refuses activation the selection stays as it is.
    if (!CButtonUI::Activate())
        return false;
    // A grouped option can only be selected by a click; clicking it again keeps it selected.
    Selected(m_group.isEmpty() ? !m_selected : true);
    return true;
}

void COptionUI::Selected(bool selected, bool notify) {
    // The early return on no change also ends the recursion: deselecting an option that is already
    // clear does nothing.
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (selected && !m_group.isEmpty() && GetManager()) {
        for (COptionUI* other : GetManager()->OptionGroup(m_group)) {
            // Each option that actually changes sends its own "selectchanged" when notify is set.
            if (other != this)
                other->Selected(false, notify);
        }
    }
    update();
    if (notify)
        Notify(QStringLiteral("selectchanged"));
}

void COptionUI::SetAttribute(const QString& name, const QString& value) {
    // A "selected" value is applied without notifying, so loading a layout sends no
    // "selectchanged".
    if (name == QStringLiteral("group"))
        m_group = value;
    else if (name == QStringLiteral("selected"))
        Selected(SkinValues::boolean(value), false);
    else if (name == QStringLiteral("selectedimage"))
        m_selectedImage = value;
    else if (name == QStringLiteral("selectedhotimage"))
        m_selectedHotImage = value;
    else
        CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintStatusImage(QPainter& painter) {
    if (m_selected && isEnabled()) {
        QString image =
            IsHot() && !m_selectedHotImage.isEmpty() ? m_selectedHotImage : m_selectedImage;
        // Without a selected image the button's normal status image is drawn instead.
        if (DrawImage(painter, image, rect()))
            return;
    }
    CButtonUI::PaintStatusImage(painter);
}

}  // namespace dui
