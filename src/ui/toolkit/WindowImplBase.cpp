/*
 * Runs a skinned window's life. Create reads the layout from the current skin, falling back once
 * to the embedded skin, then sizes and scales the widget and builds the control tree under a root
 * control. It then calls OnCreate and InitWindow, and queues a "windowinit" notification for the
 * event loop. Close queues HandleClose, which runs the closing hooks in a fixed order and ends a
 * ShowModal loop through pointers that ShowModal stores. Fonts and caption dragging use the scale
 * chosen in Create.
 */
#include "ui/toolkit/WindowImplBase.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "kernel/Log.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/SkinArchive.h"
#include "ui/toolkit/SkinBuilder.h"
#include "ui/toolkit/SkinValues.h"

namespace dui {

namespace {

// Families tried after the skin's own, so Chinese text never falls back to boxes.
const QStringList kFallbackFamilies = {QStringLiteral("Noto Sans CJK TC"),
                                       QStringLiteral("Noto Sans CJK SC"),
                                       QStringLiteral("sans-serif")};

}  // namespace

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() = default;

bool WindowImplBase::LoadLayout(QString* reason) {
    return m_layout.parse(SkinArchive::current().file(GetSkinFile()), reason);
}

bool WindowImplBase::Create(QWidget* owner, const QString& title) {
    QString reason;
    if (!LoadLayout(&reason)) {
        LogErrorW(u"skin: %s: %s", GetSkinFile().toStdU16String(), reason.toStdU16String());
        // On the embedded skin there is nothing left to fall back to.
        if (SkinArchive::current().isEmbedded())
            return false;
        // An empty path means no replacement, so current() now returns the embedded skin, which
        // the retry below reads.
        SkinArchive::select(QString());
        if (!LoadLayout(&reason))
            return false;
    }
    setParent(owner, (owner ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint);
    setWindowTitle(title);
    setObjectName(GetWindowClassName());
    setAccessibleName(title);
    setAttribute(Qt::WA_DeleteOnClose, false);

    // A window larger than the screen's available area is scaled down to fit.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    QSize skin = m_layout.size();
    if (screen) {
        QRect area = screen->availableGeometry();
        // The divisions are safe because parse only accepts a positive size. Example: a 1000x800
        // skin on an 800x600 area gives min(1, 0.8, 0.75) = 0.75 and a 750x600 window. The 1.0
        // term keeps a small skin from being enlarged.
        m_scale = std::min({1.0, static_cast<double>(area.width()) / skin.width(),
                            static_cast<double>(area.height()) / skin.height()});
    }
    setFixedSize(static_cast<int>(std::lround(skin.width() * m_scale)),
                 static_cast<int>(std::lround(skin.height() * m_scale)));
    // Kept in skin pixels; mousePressEvent scales it on each press.
    m_caption = SkinValues::rect(m_layout.window().attribute(QStringLiteral("caption")));

    // The root covers the whole window and takes only the window's background attributes; size and
    // caption were used above.
    m_root = new CControlUI(this);
    m_root->SetManager(this);
    m_root->setGeometry(rect());
    for (auto it = m_layout.window().attributes.begin(); it != m_layout.window().attributes.end();
         ++it) {
        if (it.key() == QStringLiteral("bkimage") || it.key() == QStringLiteral("bkcolor"))
            m_root->SetAttribute(it.key(), it.value());
    }
    SkinBuilder(this).BuildChildren(m_layout.window(), m_root);
    OnCreate();
    InitWindow();
    // A zero delay means Notify sees "windowinit" only after Create has returned, once the caller
    // has had the chance to show the window.
    QTimer::singleShot(0, this, [this] { SendNotify(nullptr, QStringLiteral("windowinit")); });
    return true;
}

void WindowImplBase::CenterWindow() {
    QRect area;
    if (parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a parent nor a screen, the area stays invalid and the window is not moved.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void WindowImplBase::ShowWindow(bool show) {
    if (!show) {
        hide();
        return;
    }
    this->show();
    raise();
    activateWindow();
}

void WindowImplBase::Minimize() {
    showMinimized();
}

void WindowImplBase::Close(int result) {
    // The QPointer makes the queued call do nothing if the window was destroyed before the event
    // loop reached it.
    QPointer<WindowImplBase> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, result] {
            if (self)
                self->HandleClose(result);
        },
        Qt::QueuedConnection);
}

void WindowImplBase::HandleClose(int result) {
    // Makes repeated Close calls, and a system close after closing, do nothing.
    if (m_closed)
        return;
    m_closed = true;
    // OnClose runs while the window is still showing. Timers stop so no timer notification
    // follows, and then the result is stored and the modal loop released. OnFinalMessage comes
    // last because it may delete the object, so nothing after it touches members.
    OnClose(result);
    for (QTimer* timer : m_timers) timer->stop();
    hide();
    if (m_modalResult)
        *m_modalResult = result;
    if (m_modalLoop)
        m_modalLoop->quit();
    OnFinalMessage();
}

int WindowImplBase::ShowModal() {
    // 2 is the same result that Escape and the system close use.
    if (m_closed)
        return 2;
    QPointer<QWidget> owner = parentWidget();
    // Stays 2 unless HandleClose writes a result through m_modalResult.
    int result = 2;
    QEventLoop loop;
    // Both pointers refer to locals of this call and are valid only while exec runs. They are
    // cleared below when the window still exists.
    m_modalLoop = &loop;
    m_modalResult = &result;
    setWindowModality(Qt::WindowModal);
    ShowWindow();
    QPointer<WindowImplBase> self(this);
    loop.exec();
    // The window may have deleted itself when it closed.
    if (self) {
        self->m_modalLoop = nullptr;
        self->m_modalResult = nullptr;
    }
    // The owner is held by a QPointer because it may be gone by the time the loop ends.
    if (owner) {
        owner->activateWindow();
        owner->setFocus();
    }
    return result;
}

CControlUI* WindowImplBase::FindControl(const QString& name) const {
    if (!m_root || name.isEmpty())
        return nullptr;
    // Depth-first in layout order, so the first control of a name wins.
    for (QWidget* widget : m_root->findChildren<QWidget*>(name)) {
        // A plain QWidget with the same object name is passed over.
        if (auto* control = dynamic_cast<CControlUI*>(widget))
            return control;
    }
    return nullptr;
}

void WindowImplBase::ReportMissing(const QString& name) {
    if (m_reportedMissing.contains(name))
        return;
    m_reportedMissing.insert(name);
    LogErrorW(u"skin: %s has no control %s", GetSkinFile().toStdU16String(), name.toStdU16String());
}

QList<COptionUI*> WindowImplBase::OptionGroup(const QString& group) const {
    QList<COptionUI*> options;
    if (!m_root)
        return options;
    // Searches every descendant. An empty group collects the options whose group is empty.
    for (QWidget* widget : m_root->findChildren<QWidget*>()) {
        auto* option = dynamic_cast<COptionUI*>(widget);
        if (option && option->GetGroup() == group)
            options.append(option);
    }
    return options;
}

void WindowImplBase::SetDefaultButton(CButtonUI* button) {
    m_defaultButton = button;
}

void WindowImplBase::SetTimer(int id, int milliseconds) {
    // operator[] inserts a null entry for a new id, so each id gets one timer and one connection.
    // Later calls only restart that timer with the new interval.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] {
            // HandleTimer runs before Notify receives "timer" with the id as wParam.
            HandleTimer(id);
            SendNotify(nullptr, QStringLiteral("timer"), id);
        });
    }
    timer->start(milliseconds);
}

void WindowImplBase::KillTimer(int id) {
    // value() does not insert, so killing an unknown id does nothing.
    if (QTimer* timer = m_timers.value(id))
        timer->stop();
}

bool WindowImplBase::IsTimerActive(int id) const {
    QTimer* timer = m_timers.value(id);
    return timer && timer->isActive();
}

QFont WindowImplBase::GetFont(int index) const {
    // An unknown index uses font 0. Without font 0, a default Font is used: 12 px, not bold, no
    // family.
    SkinLayout::Font skinFont = m_layout.fonts().value(index, m_layout.fonts().value(0));
    QFont font;
    QStringList families = kFallbackFamilies;
    if (!skinFont.family.isEmpty())
        families.prepend(skinFont.family);
    font.setFamilies(families);
    // The size follows the window scale, so 12 px at 0.75 gives 9 px; the result is never below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(skinFont.pixelSize * m_scale))));
    font.setBold(skinFont.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void WindowImplBase::SendNotify(CControlUI* sender, const QString& type, qint64 wParam) {
    TNotifyUI msg{type, sender, wParam};
    Notify(msg);
}

void WindowImplBase::OnEscape() {
    if (parentWidget())
        Close(2);
}

void WindowImplBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnEscape();
        return;
    }
    // A hidden or disabled default button lets Return pass on to QWidget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_defaultButton &&
        m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
        m_defaultButton->Activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WindowImplBase::closeEvent(QCloseEvent* event) {
    // Closing goes through Close and its result; the system's close is only a request.
    event->ignore();
    if (!m_closed)
        OnSysClose();
}

void WindowImplBase::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    // Converts the caption from skin pixels to widget pixels, truncating: 0,0,800,30 at 0.75
    // becomes 0,0,600,22.
    QRect caption(QPoint(static_cast<int>(m_caption.x() * m_scale),
                         static_cast<int>(m_caption.y() * m_scale)),
                  QSize(static_cast<int>(m_caption.width() * m_scale),
                        static_cast<int>(m_caption.height() * m_scale)));
    if (event->button() != Qt::LeftButton || !caption.contains(p))
        return;
    // The window manager moves the window where it can; otherwise we follow the mouse.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // The cursor's offset from the window's top-left in global coordinates, which mouseMoveEvent
    // subtracts to keep the grab point under the cursor.
    m_dragFrom = event->globalPosition().toPoint() - pos();
}

void WindowImplBase::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragFrom);
}

void WindowImplBase::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

}  // namespace dui
