#pragma once

#include <functional>

#include "ui/toolkit/CControlUI.h"

namespace dui {

// A vertical scroll bar: a track (background image), a thumb (image) that can be dragged,
// and optional arrow buttons at both ends. Tells its owner the new position.
class CScrollBarUI : public CControlUI {
public:
    explicit CScrollBarUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("ScrollBarUI"); }

    void SetScrollRange(int range);  // scrollable pixels; 0 hides nothing but disables
    int GetScrollRange() const { return m_range; }
    void SetScrollPos(int pos);
    int GetScrollPos() const { return m_pos; }
    void SetLineSize(int pixels) { m_line = pixels; }
    // The bar's width in skin pixels.
    void SetFixedSkinWidth(int width) { setFixedWidth(Scaled(width)); }
    void SetShowButton1(bool show);
    void SetShowButton2(bool show);
    void SetThumbNormalImage(const QString& image);
    void SetButtonImages(const QString& up, const QString& down);
    void SetOnScroll(std::function<void(int)> onScroll) { m_onScroll = std::move(onScroll); }

protected:
    void PaintBkImage(QPainter& painter) override;
    void PaintStatusImage(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int buttonHeight(bool shown) const { return shown ? width() : 0; }
    QRect trackRect() const;
    QRect thumbRect() const;

    int m_range = 0;
    int m_pos = 0;
    int m_line = 20;
    bool m_showButton1 = true;
    bool m_showButton2 = true;
    QString m_thumbImage, m_upImage, m_downImage;
    int m_dragOffset = -1;
    std::function<void(int)> m_onScroll;
};

}  // namespace dui
