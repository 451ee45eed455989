/*
 * Keeps a list of pages of which at most one is visible: the first page added becomes current, and
 * SelectItem shows the chosen page and hides the rest.
 */
#include "ui/toolkit/CTabLayoutUI.h"

namespace dui {

CTabLayoutUI::CTabLayoutUI(QWidget* parent) : CControlUI(parent) {}

CControlUI* CTabLayoutUI::GetInterface(const QString& name) {
    return name == QStringLiteral("TabLayout") ? this : CControlUI::GetInterface(name);
}

void CTabLayoutUI::AddPage(CControlUI* page) {
    page->setParent(this);
    // A page is sized to the layout when added.
    page->setGeometry(rect());
    m_pages.append(page);
    if (m_current < 0)
        m_current = 0;
    page->setVisible(m_pages.size() - 1 == m_current);
}

bool CTabLayoutUI::SelectItem(int index) {
    // An index without a page leaves the selection unchanged.
    if (index < 0 || index >= m_pages.size())
        return false;
    m_current = index;
    for (int i = 0; i < m_pages.size(); ++i) m_pages[i]->setVisible(i == index);
    return true;
}

}  // namespace dui
