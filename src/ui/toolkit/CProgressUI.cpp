/*
 * Draws progress as a fill over the label's background, with any text centred by default. Values
 * are stored as given; PaintStatusImage maps the value into the min to max range, clips to the
 * filled width and draws the fore image, or a pill-shaped fore colour when the skin lacks that
 * image.
 */
#include "ui/toolkit/CProgressUI.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/toolkit/SkinValues.h"

namespace dui {

CProgressUI::CProgressUI(QWidget* parent) : CLabelUI(parent) {
    SetTextStyle(Qt::AlignCenter);
}

CControlUI* CProgressUI::GetInterface(const QString& name) {
    return name == QStringLiteral("Progress") ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int value) {
    m_min = value;
    update();
}

void CProgressUI::SetMaxValue(int value) {
    m_max = value;
    update();
}

void CProgressUI::SetValue(int value) {
    if (m_value == value)
        return;
    m_value = value;
    setAccessibleDescription(QString::number(value));
    update();
}

void CProgressUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("min"))
        SetMinValue(value.toInt());
    else if (name == QStringLiteral("max"))
        SetMaxValue(value.toInt());
    else if (name == QStringLiteral("value"))
        SetValue(value.toInt());
    else if (name == QStringLiteral("foreimage"))
        m_foreImage = value;
    else if (name == QStringLiteral("forecolor"))
        m_foreColor = SkinValues::color(value);
    else
        CLabelUI::SetAttribute(name, value);
}

void CProgressUI::PaintStatusImage(QPainter& painter) {
    // An empty or inverted range draws no fill and keeps the division below from dividing by zero.
    if (m_max <= m_min)
        return;
    // Values outside the range are clamped: with min 0, max 200 and value 50, part is 0.25.
    double part = std::clamp(static_cast<double>(m_value - m_min) / (m_max - m_min), 0.0, 1.0);
    // Continuing the example, a width of 120 gives 30 filled pixels.
    int filled = static_cast<int>(width() * part);
    if (filled <= 0)
        return;
    painter.save();
    // The image spans the whole control and the clip reveals its left part, so the fill is cut,
    // not squashed.
    painter.setClipRect(0, 0, filled, height());
    if (!DrawImage(painter, m_foreImage, rect()) && m_foreColor.isValid()) {
        QPainterPath path;
        // A radius of half the height rounds both ends.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, m_foreColor);
    }
    // Restoring drops the clip before the text and border are painted.
    painter.restore();
}

}  // namespace dui
