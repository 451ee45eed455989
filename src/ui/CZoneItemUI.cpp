/*
 * Builds and paints one zone tile: a fixed-size option button with normal, hot, pushed and
 * selected images, a state dot at its top left and an optional red suffix at the right of its
 * text. Setting the state or suffix stores the value and requests a repaint.
 */
#include "ui/CZoneItemUI.h"

#include <QPainter>

#include "ui/toolkit/WindowImplBase.h"

CZoneItemUI::CZoneItemUI(dui::WindowImplBase* manager) {
    SetManager(manager);
    SetFixedSkinSize(QSize(151, 51));
    SetPadding(QMargins(8, 4, 8, 4));
    SetFont(3);
    SetTextColor(QColor(0x6C, 0x7D, 0x9D));
    SetTextStyle(Qt::AlignLeft | Qt::AlignVCenter);
    // The 40-pixel left text padding keeps the name clear of the 18-pixel dot drawn at offset (15,
    // 16).
    SetTextPadding(QMargins(40, 4, 10, 6));
    SetNormalImage(QStringLiteral("serverlist_normal.png"));
    SetHotImage(QStringLiteral("serverlist_over.png"));
    SetPushedImage(QStringLiteral("serverlist_push.png"));
    SetSelectedImage(QStringLiteral("serverlist_select.png"));
}

dui::CControlUI* CZoneItemUI::GetInterface(const QString& name) {
    return name == QStringLiteral("ZoneItemUI") ? this : COptionUI::GetInterface(name);
}

void CZoneItemUI::SetState(int32_t state) {
    QString image;
    if (state == 1 || state == 2)
        image = QStringLiteral("greenstate.png");
    else if (state == 3 || state == 4)
        image = QStringLiteral("redstate.png");
    else if (state == 5)
        image = QStringLiteral("greystate.png");
    else
        return;
    m_stateImage = image;
    update();
}

void CZoneItemUI::SetSuffix(const QString& suffix) {
    m_suffix = suffix;
    update();
}

void CZoneItemUI::PaintStatusImage(QPainter& painter) {
    COptionUI::PaintStatusImage(painter);
    // The dot is painted after the base images so it lies on top. Its offset and size are scaled
    // together.
    QRect dot(Scaled(m_stateOffset.x()), Scaled(m_stateOffset.y()), Scaled(18), Scaled(18));
    DrawImage(painter, m_stateImage, dot);
}

void CZoneItemUI::PaintText(QPainter& painter) {
    COptionUI::PaintText(painter);
    if (m_suffix.isEmpty())
        return;
    // The suffix uses font 0 and the same text rect as the name, aligned right.
    painter.setFont(TextFont(0));
    painter.setPen(QColor(0xFF, 0x00, 0x00));
    painter.drawText(TextRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_suffix);
}
