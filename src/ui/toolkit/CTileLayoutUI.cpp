/*
 * Places items in a grid inside an inner content widget that scrolls by moving up. arrange
 * recomputes every position whenever items, columns, size or the scroll bar change: items fill
 * equal-width columns left to right, and each row is as tall as its tallest padded item. The
 * scroll bar's range is the content height beyond the layout's height; both the bar and the wheel
 * set its position, which moves the content widget.
 */
#include "ui/toolkit/CTileLayoutUI.h"

#include <QWheelEvent>
#include <algorithm>

#include "ui/toolkit/CScrollBarUI.h"
#include "ui/toolkit/SkinValues.h"

namespace dui {

CTileLayoutUI::CTileLayoutUI(QWidget* parent) : CControlUI(parent), m_content(new QWidget(this)) {}

CControlUI* CTileLayoutUI::GetInterface(const QString& name) {
    return name == QStringLiteral("TileLayout") ? this : CControlUI::GetInterface(name);
}

void CTileLayoutUI::SetColumns(int columns) {
    // At least one column, since arrange divides by the column count.
    m_columns = std::max(1, columns);
    arrange();
}

bool CTileLayoutUI::Add(CControlUI* item) {
    if (!item)
        return false;
    // Items live in the content widget, so scrolling moves them together.
    item->setParent(m_content);
    item->SetManager(GetManager());
    item->show();
    m_items.append(item);
    arrange();
    return true;
}

CControlUI* CTileLayoutUI::GetItemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

void CTileLayoutUI::EnableScrollBar(bool vertical, bool) {
    if (vertical && !m_vscroll) {
        m_vscroll = new CScrollBarUI(this);
        m_vscroll->SetManager(GetManager());
        m_vscroll->SetFixedSkinWidth(10);
        // The content moves up by the reported position in pixels.
        m_vscroll->SetOnScroll([this](int pos) { m_content->move(0, -pos); });
        m_vscroll->show();
    } else if (!vertical && m_vscroll) {
        delete m_vscroll;
        m_vscroll = nullptr;
    }
    arrange();
}

void CTileLayoutUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("columns"))
        SetColumns(value.toInt());
    else if (name == QStringLiteral("vscrollbar"))
        EnableScrollBar(SkinValues::boolean(value));
    else
        CControlUI::SetAttribute(name, value);
}

void CTileLayoutUI::resizeEvent(QResizeEvent*) {
    arrange();
}

void CTileLayoutUI::wheelEvent(QWheelEvent* event) {
    if (m_vscroll && m_vscroll->GetScrollRange() > 0) {
        // A standard notch of 120 moves 60 pixels; a forward turn lowers the position.
        m_vscroll->SetScrollPos(m_vscroll->GetScrollPos() - event->angleDelta().y() / 2);
        event->accept();
    }
}

void CTileLayoutUI::arrange() {
    // The scroll bar's width is set in skin pixels by whoever enables it.
    int barWidth = m_vscroll ? m_vscroll->width() : 0;
    // Example: 410 pixels wide with a 10 pixel bar and 4 columns gives 100 pixel columns, and item
    // 4 starts column 0 of the second row.
    int columnWidth = std::max(1, (width() - barWidth) / m_columns);
    int y = 0, rowHeight = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        CControlUI* item = m_items[i];
        QMargins pad = item->GetPadding();
        int column = i % m_columns;
        // A new row begins below the tallest item of the previous one.
        if (column == 0 && i > 0) {
            y += rowHeight;
            rowHeight = 0;
        }
        item->move(column * columnWidth + Scaled(pad.left()), y + Scaled(pad.top()));
        rowHeight = std::max(rowHeight, item->height() + Scaled(pad.top() + pad.bottom()));
    }
    int contentHeight = y + rowHeight;
    // The content keeps its current y, the scroll offset, and is at least as tall as the layout.
    m_content->setGeometry(0, m_content->y(), width() - barWidth,
                           std::max(contentHeight, height()));
    if (m_vscroll) {
        m_vscroll->setGeometry(width() - barWidth, 0, barWidth, height());
        m_vscroll->SetLineSize(std::max(1, rowHeight));
        // When the content fits, the negative difference becomes a range of 0.
        m_vscroll->SetScrollRange(contentHeight - height());
        // Keeps the bar above the content widget.
        m_vscroll->raise();
        // Reapplies the offset because SetScrollRange reports a position only when it changes.
        m_content->move(0, -m_vscroll->GetScrollPos());
    }
}

}  // namespace dui
