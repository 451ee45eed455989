#pragma once

#include <QComboBox>

#include "ui/toolkit/CLabelUI.h"

namespace dui {

// A drop-down list of list label elements, each a text with a tag. Choosing an item sends
// "itemselect".
class CComboUI : public CLabelUI {
public:
    explicit CComboUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("ComboUI"); }
    CControlUI* GetInterface(const QString& name) override;

    // Adds a list label element at the end; its index in the list.
    int AddItem(const QString& text, qint64 tag);
    int GetCount() const { return m_box->count(); }
    int GetCurSel() const { return m_box->currentIndex(); }  // -1 when nothing is selected
    bool SelectItem(int index);
    qint64 GetItemTag(int index) const;
    QString GetItemText(int index) const { return m_box->itemText(index); }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void PaintText(QPainter&) override {}

private:
    void applyStyle();

    QComboBox* m_box;
    QString m_arrowImage;
};

}  // namespace dui
