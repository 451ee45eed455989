#pragma once

#include "ui/toolkit/CLabelUI.h"

namespace dui {

// A clickable label with one image per state: normal, hot (under the mouse), pushed,
// focused and disabled. A click (mouse released over it, or Space or Return while it has
// the focus) sends "click" to its window.
class CButtonUI : public CLabelUI {
public:
    explicit CButtonUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("ButtonUI"); }
    CControlUI* GetInterface(const QString& name) override;

    // Clicks the button as the player would; false when it is disabled.
    virtual bool Activate();
    void SetNormalImage(const QString& image) { m_normalImage = image; }
    void SetHotImage(const QString& image) { m_hotImage = image; }
    void SetPushedImage(const QString& image) { m_pushedImage = image; }
    void SetDisabledImage(const QString& image) { m_disabledImage = image; }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    bool IsHot() const { return m_hot; }
    bool IsPushed() const { return m_pushed; }
    void PaintStatusImage(QPainter& painter) override;
    QColor CurrentTextColor() const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_normalImage, m_hotImage, m_pushedImage, m_disabledImage, m_focusedImage;
    QColor m_hotTextColor;
    bool m_hot = false;
    bool m_pushed = false;
};

}  // namespace dui
