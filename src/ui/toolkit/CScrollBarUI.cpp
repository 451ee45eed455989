/*
 * A vertical scroll bar whose geometry derives from its width: the arrow buttons are squares at
 * the ends, the track lies between them, and the thumb's length and offset follow range and
 * position. Every position change goes through SetScrollPos, which clamps, repaints and reports to
 * the onScroll callback. A press on a button moves one line, on the track one track height, and on
 * the thumb starts a drag that mouseMoveEvent follows until release.
 */
#include "ui/toolkit/CScrollBarUI.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace dui {

CScrollBarUI::CScrollBarUI(QWidget* parent) : CControlUI(parent) {
    SetName(QStringLiteral("vscrollbar"));
}

void CScrollBarUI::SetScrollRange(int range) {
    m_range = std::max(0, range);
    // Re-clamps the position: a range cut from 500 to 200 at position 300 moves it to 200 and
    // reports that.
    SetScrollPos(m_pos);
    // Needed because SetScrollPos returns without repainting when the position is unchanged.
    update();
}

void CScrollBarUI::SetScrollPos(int pos) {
    pos = std::clamp(pos, 0, m_range);
    if (pos == m_pos)
        return;
    m_pos = pos;
    update();
    if (m_onScroll)
        m_onScroll(m_pos);
}

void CScrollBarUI::SetShowButton1(bool show) {
    m_showButton1 = show;
    update();
}

void CScrollBarUI::SetShowButton2(bool show) {
    m_showButton2 = show;
    update();
}

void CScrollBarUI::SetThumbNormalImage(const QString& image) {
    m_thumbImage = image;
    update();
}

void CScrollBarUI::SetButtonImages(const QString& up, const QString& down) {
    m_upImage = up;
    m_downImage = down;
    update();
}

QRect CScrollBarUI::trackRect() const {
    int top = buttonHeight(m_showButton1);
    int bottom = buttonHeight(m_showButton2);
    return QRect(0, top, width(), std::max(0, height() - top - bottom));
}

QRect CScrollBarUI::thumbRect() const {
    QRect track = trackRect();
    if (m_range <= 0)
        return track;
    // The thumb shows the visible share of the content, never smaller than its width x 2.
    int content = track.height() + m_range;
    // With a 200 pixel track and range 300 the content is 500, so the thumb is 200*200/500 = 80
    // pixels unless twice the width is larger.
    int thumb = std::max(width() * 2, track.height() * track.height() / content);
    thumb = std::min(thumb, track.height());
    // At position 150 of 300 that 80 pixel thumb sits (200-80)*150/300 = 60 pixels below the track
    // top.
    int y = track.top() + (track.height() - thumb) * m_pos / m_range;
    return QRect(0, y, width(), thumb);
}

void CScrollBarUI::PaintBkImage(QPainter& painter) {
    // Nothing to scroll: no bar at all.
    if (m_range > 0)
        CControlUI::PaintBkImage(painter);
}

void CScrollBarUI::PaintStatusImage(QPainter& painter) {
    if (m_showButton1)
        DrawImage(painter, m_upImage, QRect(0, 0, width(), width()));
    if (m_showButton2)
        DrawImage(painter, m_downImage, QRect(0, height() - width(), width(), width()));
    // Without a thumb image the thumb is filled with a flat colour.
    if (m_range > 0 && !DrawImage(painter, m_thumbImage, thumbRect()))
        painter.fillRect(thumbRect(), QColor(0x5A, 0x66, 0x80));
}

void CScrollBarUI::mousePressEvent(QMouseEvent* event) {
    int y = event->position().toPoint().y();
    QRect thumb = thumbRect();
    // Buttons are tested before the thumb, so a press in a button area never starts a drag.
    if (m_showButton1 && y < buttonHeight(true)) {
        SetScrollPos(m_pos - m_line);
    } else if (m_showButton2 && y >= height() - buttonHeight(true)) {
        SetScrollPos(m_pos + m_line);
    } else if (thumb.contains(0, y)) {
        // Only y was tested, since the thumb spans the full width.
        m_dragOffset = y - thumb.top();
    } else {
        // A press above or below the thumb pages by one track height; SetScrollPos clamps the
        // result.
        SetScrollPos(m_pos + (y < thumb.top() ? -1 : 1) * trackRect().height());
    }
}

void CScrollBarUI::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only after a press on the thumb.
    if (m_dragOffset < 0 || m_range <= 0)
        return;
    QRect track = trackRect();
    int free = track.height() - thumbRect().height();
    if (free <= 0)
        return;
    int top = event->position().toPoint().y() - m_dragOffset - track.top();
    // Inverts thumbRect: with 120 free pixels and range 300, a thumb top of 60 gives position 150.
    SetScrollPos(top * m_range / free);
}

void CScrollBarUI::mouseReleaseEvent(QMouseEvent*) {
    // Ends any drag, so later moves are ignored.
    m_dragOffset = -1;
}

}  // namespace dui
