#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/toolkit/UIEvents.h"

namespace dui {

class WindowImplBase;

// The base of every skin control: a widget with a name (also its accessible name), a tag,
// a background colour or image and subscribers to its input events. Paints in steps that a
// derived control may replace: background colour, background image, status image, text,
// border. Positions come from the layout in unscaled skin pixels; the window's scale applies.
class CControlUI : public QWidget {
public:
    using EventHandler = std::function<void(TEventUI&)>;

    explicit CControlUI(QWidget* parent = nullptr);

    QString GetName() const { return objectName(); }
    void SetName(const QString& name);
    virtual QString GetClass() const { return QStringLiteral("ControlUI"); }
    // The control as the named kind, or null (a derived control answers for its own name).
    virtual CControlUI* GetInterface(const QString& name);

    WindowImplBase* GetManager() const { return m_manager; }
    // Gives this control and every control below it to a window.
    void SetManager(WindowImplBase* manager);
    qint64 GetTag() const { return m_tag; }
    void SetTag(qint64 tag) { m_tag = tag; }

    void SetBkImage(const QString& image);
    QString GetBkImage() const { return m_bkImage; }
    void SetBkColor(const QColor& color);
    void SetBorderColor(const QColor& color);
    void SetBorderRound(int radius);
    // Space kept around the control inside a tile layout.
    void SetPadding(const QMargins& padding) { m_padding = padding; }
    QMargins GetPadding() const { return m_padding; }
    // Position inside the parent in skin pixels; the window's scale applies.
    void SetPos(const QRect& skinRect);
    void SetFixedSkinSize(const QSize& skinSize);

    void SubscribeEvent(EventHandler handler) { m_subscribers.push_back(std::move(handler)); }
    // A layout attribute; unknown names are ignored.
    virtual void SetAttribute(const QString& name, const QString& value);

    int Scaled(int skinPixels) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void DoPaint(QPainter& painter);
    virtual void PaintBkColor(QPainter& painter);
    virtual void PaintBkImage(QPainter& painter);
    virtual void PaintStatusImage(QPainter& painter) {}
    virtual void PaintText(QPainter& painter) {}
    virtual void PaintBorder(QPainter& painter);
    // Draws an image of the skin into dest; false when the skin has no such image.
    bool DrawImage(QPainter& painter, const QString& image, const QRect& dest) const;
    void SendEvent(EventType type, const QPoint& point);
    void Notify(const QString& type, qint64 wParam = 0);

private:
    WindowImplBase* m_manager = nullptr;
    qint64 m_tag = 0;
    QString m_bkImage;
    QColor m_bkColor;
    QColor m_borderColor;
    int m_borderRound = 0;
    QMargins m_padding;
    std::vector<EventHandler> m_subscribers;
};

}  // namespace dui
