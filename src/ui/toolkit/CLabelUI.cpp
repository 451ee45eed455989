/*
 * Draws one text for a skin control and maps the layout's text attributes onto setters. Each
 * setter stores its value and schedules a repaint. PaintText, reached through the base control's
 * paint steps, combines the font the window gives for an index, a colour chosen by enabled state,
 * the alignment and wrap flags, and a rectangle shrunk by the scaled text padding.
 */
#include "ui/toolkit/CLabelUI.h"

#include <QPainter>

#include "ui/toolkit/SkinValues.h"
#include "ui/toolkit/WindowImplBase.h"

namespace dui {

CLabelUI::CLabelUI(QWidget* parent) : CControlUI(parent) {}

CControlUI* CLabelUI::GetInterface(const QString& name) {
    return name == QStringLiteral("Label") ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetText(const QString& text) {
    // Setting the same text again skips the accessibility update and the repaint.
    if (m_text == text)
        return;
    m_text = text;
    // The text doubles as the accessible description.
    setAccessibleDescription(text);
    update();
}

void CLabelUI::SetFont(int index) {
    m_font = index;
    update();
}

void CLabelUI::SetTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void CLabelUI::SetTextStyle(int alignment) {
    m_alignment = alignment;
    update();
}

void CLabelUI::SetTextPadding(const QMargins& padding) {
    m_textPadding = padding;
    update();
}

void CLabelUI::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    update();
}

void CLabelUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("text"))
        SetText(value);
    else if (name == QStringLiteral("font"))
        SetFont(value.toInt());
    else if (name == QStringLiteral("textcolor"))
        SetTextColor(SkinValues::color(value));
    else if (name == QStringLiteral("disabledtextcolor"))
        SetDisabledTextColor(SkinValues::color(value));
    else if (name == QStringLiteral("align"))
        SetTextStyle(SkinValues::alignment(value, m_alignment));
    else if (name == QStringLiteral("textpadding"))
        SetTextPadding(SkinValues::margins(value));
    else if (name == QStringLiteral("wordwrap"))
        SetWordWrap(SkinValues::boolean(value));
    else
        CControlUI::SetAttribute(name, value);
}

QRect CLabelUI::TextRect() const {
    // Padding is stored in skin pixels and scaled only here, at paint time, so a change of the
    // window's scale applies without setting it again.
    return rect().adjusted(Scaled(m_textPadding.left()), Scaled(m_textPadding.top()),
                           -Scaled(m_textPadding.right()), -Scaled(m_textPadding.bottom()));
}

QFont CLabelUI::TextFont(int index) const {
    // Without a window the widget's own font is used and the index is ignored.
    return GetManager() ? GetManager()->GetFont(index) : font();
}

QColor CLabelUI::CurrentTextColor() const {
    return isEnabled() ? m_textColor : m_disabledTextColor;
}

void CLabelUI::PaintText(QPainter& painter) {
    // An empty text draws nothing and sets up no font or pen.
    if (m_text.isEmpty())
        return;
    painter.setFont(TextFont(m_font));
    painter.setPen(CurrentTextColor());
    // The alignment bits are combined with exactly one of word wrap or single line.
    int flags = m_alignment | (m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter.drawText(TextRect(), flags, m_text);
}

}  // namespace dui
