#pragma once

#include "ui/toolkit/COptionUI.h"

namespace dui {
class WindowImplBase;
}

// A tile of the zone page: the zone's name, a dot for its state and its suffix at the right.
// The tag holds the zone's id.
class CZoneItemUI : public dui::COptionUI {
public:
    explicit CZoneItemUI(dui::WindowImplBase* manager);

    QString GetClass() const override { return QStringLiteral("ZoneItemUI"); }
    dui::CControlUI* GetInterface(const QString& name) override;

    // The dot for a zone state: green 1-2, red 3-4, grey 5; other states leave it as it was.
    void SetState(int32_t state);
    QString GetStateImage() const { return m_stateImage; }
    void SetSuffix(const QString& suffix);
    QString GetSuffix() const { return m_suffix; }

protected:
    void PaintStatusImage(QPainter& painter) override;
    void PaintText(QPainter& painter) override;

private:
    QPoint m_stateOffset{15, 16};
    QString m_stateImage;
    QString m_suffix;
};
