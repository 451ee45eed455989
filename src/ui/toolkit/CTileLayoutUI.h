#pragma once

#include <QList>

#include "ui/toolkit/CControlUI.h"

namespace dui {

class CScrollBarUI;

// Items in rows of a fixed number of columns, each item at its fixed size inside its
// padding. Content taller than the layout scrolls with the wheel and, when enabled, a
// vertical scroll bar at the right edge.
class CTileLayoutUI : public CControlUI {
public:
    explicit CTileLayoutUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("TileLayoutUI"); }
    CControlUI* GetInterface(const QString& name) override;

    void SetColumns(int columns);
    int GetColumns() const { return m_columns; }
    bool Add(CControlUI* item);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CControlUI* GetItemAt(int index) const;
    void EnableScrollBar(bool vertical, bool horizontal = false);
    CScrollBarUI* GetVerticalScrollBar() const { return m_vscroll; }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void arrange();

    QWidget* m_content;
    QList<CControlUI*> m_items;
    int m_columns = 1;
    CScrollBarUI* m_vscroll = nullptr;
};

}  // namespace dui
