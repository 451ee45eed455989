/*
 * Plays a skin animation from bytes held in memory. SetAnimation copies the file out of the
 * current skin archive into m_bytes, wraps it in a read-only QBuffer and hands that buffer to a
 * QMovie whose frame changes trigger repaints. The three members form a chain that is torn down
 * movie first, then buffer, before the bytes change. Show and hide events pause and resume the
 * movie, and PaintBkImage stretches the current frame over the control.
 */
#include "ui/toolkit/CGifAnimUI.h"

#include <QPainter>

#include "ui/toolkit/SkinArchive.h"

namespace dui {

CGifAnimUI::CGifAnimUI(QWidget* parent) : CControlUI(parent) {}

CGifAnimUI::~CGifAnimUI() {
    // The movie reads from the buffer: it goes first.
    m_movie.reset();
}

CControlUI* CGifAnimUI::GetInterface(const QString& name) {
    return name == QStringLiteral("GifAnim") ? this : CControlUI::GetInterface(name);
}

bool CGifAnimUI::SetAnimation(const QString& image) {
    // The old movie goes before its buffer, and both before m_bytes is replaced, since each reads
    // from the next.
    m_movie.reset();
    m_buffer.reset();
    m_image = image;
    m_bytes = SkinArchive::current().file(image);
    // Repaints even on failure, so a previous animation's frame disappears.
    update();
    if (m_bytes.isEmpty())
        return false;
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get());
    if (!m_movie->isValid()) {
        m_movie.reset();
        m_buffer.reset();
        return false;
    }
    // The connection ends with the movie, so repeated calls do not stack handlers.
    QObject::connect(m_movie.get(), &QMovie::frameChanged, this, [this](int) { update(); });
    m_movie->start();
    // A control loaded while hidden starts paused; showEvent resumes it.
    if (!isVisible())
        m_movie->setPaused(true);
    return true;
}

bool CGifAnimUI::IsPlaying() const {
    return m_movie && m_movie->state() == QMovie::Running;
}

void CGifAnimUI::showEvent(QShowEvent* event) {
    if (m_movie)
        m_movie->setPaused(false);
    CControlUI::showEvent(event);
}

void CGifAnimUI::hideEvent(QHideEvent* event) {
    if (m_movie)
        m_movie->setPaused(true);
    CControlUI::hideEvent(event);
}

void CGifAnimUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("bkimage"))
        SetAnimation(value);
    else
        CControlUI::SetAttribute(name, value);
}

void CGifAnimUI::PaintBkImage(QPainter& painter) {
    if (m_movie)
        painter.drawPixmap(rect(), m_movie->currentPixmap());
}

}  // namespace dui
