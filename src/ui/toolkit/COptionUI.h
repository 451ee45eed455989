#pragma once

#include "ui/toolkit/CButtonUI.h"

namespace dui {

// A button that stays selected. Options of one group within a window exclude each other;
// an option without a group toggles. A change sends "selectchanged".
class COptionUI : public CButtonUI {
public:
    explicit COptionUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("OptionUI"); }
    CControlUI* GetInterface(const QString& name) override;

    bool Activate() override;
    bool IsSelected() const { return m_selected; }
    void Selected(bool selected, bool notify = true);
    QString GetGroup() const { return m_group; }
    void SetGroup(const QString& group) { m_group = group; }
    void SetSelectedImage(const QString& image) { m_selectedImage = image; }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    QString m_group;
    QString m_selectedImage;
    QString m_selectedHotImage;
    bool m_selected = false;
};

}  // namespace dui
