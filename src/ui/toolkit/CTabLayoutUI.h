#pragma once

#include <QList>

#include "ui/toolkit/CControlUI.h"

namespace dui {

// Pages of which one is shown: the child controls in layout order.
class CTabLayoutUI : public CControlUI {
public:
    explicit CTabLayoutUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("TabLayoutUI"); }
    CControlUI* GetInterface(const QString& name) override;

    void AddPage(CControlUI* page);
    int GetCount() const { return static_cast<int>(m_pages.size()); }
    int GetCurSel() const { return m_current; }
    // Shows page index and hides the others; false for an index without a page.
    bool SelectItem(int index);

private:
    QList<CControlUI*> m_pages;
    int m_current = -1;
};

}  // namespace dui
