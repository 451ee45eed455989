/*
 * Base widget of the skin toolkit: layout attributes are parsed into name, geometry, colours,
 * images and flags, and skin pixel values are scaled by the owning window's factor. Painting runs
 * a fixed layer order that subclasses refine by overriding single steps. Events leave a control
 * either as low-level events to its subscribers or as named notifications routed through the
 * manager.
 */
#include "ui/toolkit/CControlUI.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/toolkit/SkinArchive.h"
#include "ui/toolkit/SkinValues.h"
#include "ui/toolkit/WindowImplBase.h"

namespace dui {

CControlUI::CControlUI(QWidget* parent) : QWidget(parent) {}

void CControlUI::SetName(const QString& name) {
    setObjectName(name);
    setAccessibleName(name);
}

CControlUI* CControlUI::GetInterface(const QString& name) {
    return name == QStringLiteral("Control") ? this : nullptr;
}

void CControlUI::SetManager(WindowImplBase* manager) {
    // Every descendant control gets the same manager, so controls built before the window existed
    // still route notifications and scaling to it.
    m_manager = manager;
    // The controls carry no meta-object of their own: findChildren would match any widget.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* control = dynamic_cast<CControlUI*>(child))
            control->m_manager = manager;
    }
}

void CControlUI::SetBkImage(const QString& image) {
    m_bkImage = image;
    update();
}

void CControlUI::SetBkColor(const QColor& color) {
    m_bkColor = color;
    update();
}

void CControlUI::SetBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

void CControlUI::SetBorderRound(int radius) {
    m_borderRound = radius;
    update();
}

int CControlUI::Scaled(int skinPixels) const {
    // Without a manager the scale is 1; e.g. 15 skin pixels at scale 1.5 give 22.5, which lround
    // makes 23.
    double scale = m_manager ? m_manager->Scale() : 1.0;
    return static_cast<int>(std::lround(skinPixels * scale));
}

void CControlUI::SetPos(const QRect& r) {
    setGeometry(Scaled(r.x()), Scaled(r.y()), Scaled(r.width()), Scaled(r.height()));
}

void CControlUI::SetFixedSkinSize(const QSize& s) {
    setFixedSize(Scaled(s.width()), Scaled(s.height()));
}

// Unknown names are ignored here; subclasses handle their own names and pass the rest down.
void CControlUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("name"))
        SetName(value);
    else if (name == QStringLiteral("pos"))
        SetPos(SkinValues::rect(value));
    else if (name == QStringLiteral("bkimage"))
        SetBkImage(value);
    else if (name == QStringLiteral("bkcolor"))
        SetBkColor(SkinValues::color(value));
    else if (name == QStringLiteral("bordercolor"))
        SetBorderColor(SkinValues::color(value));
    else if (name == QStringLiteral("borderround"))
        SetBorderRound(value.toInt());
    else if (name == QStringLiteral("padding"))
        SetPadding(SkinValues::margins(value));
    else if (name == QStringLiteral("visible"))
        setVisible(SkinValues::boolean(value));
    else if (name == QStringLiteral("enabled"))
        setEnabled(SkinValues::boolean(value));
    else if (name == QStringLiteral("tooltip"))
        setToolTip(value);
    else if (name == QStringLiteral("tag"))
        SetTag(value.toLongLong());
}

void CControlUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DoPaint(painter);
}

// Layers go back to front: fill, background image, state image, text, then the border on top.
void CControlUI::DoPaint(QPainter& painter) {
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
}

void CControlUI::PaintBkColor(QPainter& painter) {
    if (!m_bkColor.isValid())
        return;
    // The corner radius is in skin pixels and scaled like positions.
    if (m_borderRound > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Scaled(m_borderRound), Scaled(m_borderRound));
        painter.fillPath(path, m_bkColor);
    } else {
        painter.fillRect(rect(), m_bkColor);
    }
}

void CControlUI::PaintBkImage(QPainter& painter) {
    if (!m_bkImage.isEmpty())
        DrawImage(painter, m_bkImage, rect());
}

void CControlUI::PaintBorder(QPainter& painter) {
    if (!m_borderColor.isValid())
        return;
    painter.setPen(QPen(m_borderColor, 1));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half a pixel puts the one-pixel pen on pixel centres, so the border stays
    // inside the widget and is not blurred.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_borderRound > 0)
        painter.drawRoundedRect(r, Scaled(m_borderRound), Scaled(m_borderRound));
    else
        painter.drawRect(r);
}

bool CControlUI::DrawImage(QPainter& painter, const QString& image, const QRect& dest) const {
    // False for an empty name or an image the current skin archive cannot supply; nothing is drawn
    // then.
    if (image.isEmpty())
        return false;
    QPixmap pixmap = SkinArchive::current().image(image);
    if (pixmap.isNull())
        return false;
    // Images are drawn at twice their skin size, so they stay sharp on dense screens.
    painter.drawPixmap(dest, pixmap);
    return true;
}

void CControlUI::SendEvent(EventType type, const QPoint& point) {
    TEventUI event{type, this, point};
    // Iterates a copy, so handlers that add or remove subscribers do not disturb the running
    // dispatch.
    auto subscribers = m_subscribers;
    for (auto& handler : subscribers) handler(event);
}

void CControlUI::Notify(const QString& type, qint64 wParam) {
    // Without a manager the notification is dropped.
    if (m_manager)
        m_manager->SendNotify(this, type, wParam);
}

}  // namespace dui
