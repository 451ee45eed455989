#pragma once

#include "ui/toolkit/CControlUI.h"

namespace dui {

// A control with a text: font by the window's index, colour, alignment and padding. The
// layout kind "Text" is a label whose text wraps.
class CLabelUI : public CControlUI {
public:
    explicit CLabelUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("LabelUI"); }
    CControlUI* GetInterface(const QString& name) override;

    virtual void SetText(const QString& text);
    QString GetText() const { return m_text; }
    void SetFont(int index);
    int GetFont() const { return m_font; }
    void SetTextColor(const QColor& color);
    void SetDisabledTextColor(const QColor& color) { m_disabledTextColor = color; }
    void SetTextStyle(int alignment);
    void SetTextPadding(const QMargins& padding);
    QMargins GetTextPadding() const { return m_textPadding; }
    void SetWordWrap(bool wrap);
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void PaintText(QPainter& painter) override;
    // The text rectangle: the control less its scaled text padding.
    QRect TextRect() const;
    QFont TextFont(int index) const;
    virtual QColor CurrentTextColor() const;

private:
    QString m_text;
    int m_font = 0;
    QColor m_textColor{0xE6, 0xEA, 0xF0};
    QColor m_disabledTextColor{0x6A, 0x70, 0x7C};
    int m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins m_textPadding;
    bool m_wordWrap = false;
};

}  // namespace dui
