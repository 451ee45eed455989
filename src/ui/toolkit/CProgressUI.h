#pragma once

#include "ui/toolkit/CLabelUI.h"

namespace dui {

// A horizontal progress bar: the background image (or colour) and, over the filled part,
// the fore image (or colour).
class CProgressUI : public CLabelUI {
public:
    explicit CProgressUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("ProgressUI"); }
    CControlUI* GetInterface(const QString& name) override;

    void SetMinValue(int value);
    void SetMaxValue(int value);
    void SetValue(int value);
    int GetValue() const { return m_value; }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
    QString m_foreImage;
    QColor m_foreColor;
};

}  // namespace dui
