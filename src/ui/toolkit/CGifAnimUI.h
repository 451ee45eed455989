#pragma once

#include <QBuffer>
#include <QMovie>
#include <memory>

#include "ui/toolkit/CControlUI.h"

namespace dui {

// An animation (GIF) of the skin, played over the archive's bytes and drawn at the
// control's size. The background image attribute names the animation.
class CGifAnimUI : public CControlUI {
public:
    explicit CGifAnimUI(QWidget* parent = nullptr);
    ~CGifAnimUI() override;

    QString GetClass() const override { return QStringLiteral("GifAnimUI"); }
    CControlUI* GetInterface(const QString& name) override;

    // Loads and plays the named animation; false when the skin has no such animation.
    bool SetAnimation(const QString& image);
    QString GetAnimation() const { return m_image; }
    void SetAttribute(const QString& name, const QString& value) override;

    bool IsPlaying() const;

protected:
    void PaintBkImage(QPainter& painter) override;
    // Only a shown animation runs: a hidden row or page costs no frame timer.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_image;
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
};

}  // namespace dui
