#include "ui/WindowFrontEnd.h"

#include <QApplication>
#include <QPointer>

#include "kernel/Log.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/Paths.h"
#include "platform/System.h"
#include "ui/CMainWnd.h"
#include "ui/QtText.h"
#include "ui/toolkit/SkinArchive.h"

namespace {

// Logs the first paint of the main window once, for the start-up benchmark and for
// players' logs ("window painted"), then steps aside.
class FirstPaintLog : public QObject {
public:
    explicit FirstPaintLog(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            LogInfoA("main window painted");
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* m_window;
};

}  // namespace

WindowFrontEnd::WindowFrontEnd(int& argc, char** argv, FrontEndLoop& fallback,
                               std::string unavailable)
    : m_argc(argc), m_argv(argv), m_fallback(fallback), m_unavailable(std::move(unavailable)) {}

FrontEndLoop::Result WindowFrontEnd::Run(LauncherControl& launcher, FrontEndQueue& queue) {
    if (!m_unavailable.empty()) {
        LogInfoA("console front end: %s", m_unavailable);
        return m_fallback.Run(launcher, queue);
    }
    // The browser's sandbox refuses the superuser and takes the whole process down with it;
    // without the sandbox the news page still shows.
    std::string sandboxOff;
    if (platform::system().superuser() &&
        !platform::system().environment("QTWEBENGINE_DISABLE_SANDBOX", sandboxOff)) {
        LogInfoA("running as the superuser: the news browser runs without its sandbox");
        platform::system().setEnvironment("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The news browser shares its graphics context with the window; Qt asks for this
    // before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    dui::SkinArchive::select(toQString(ExeDir()) + QStringLiteral("skin.zip"));

    QPointer<CMainWnd> main = new CMainWnd(launcher);
    bool closeRequested = false;
    auto drain = [&] {
        while (auto item = queue.take(std::chrono::milliseconds(0))) {
            if (main && main->HandleFrontEndItem(*item))
                closeRequested = true;
        }
    };
    queue.setWakeUp(
        [&app, &drain] { QMetaObject::invokeMethod(&app, drain, Qt::QueuedConnection); });

    if (!main->Create(nullptr, QStringLiteral("Velka2"))) {
        LogErrorA("window not available: no usable skin");
        queue.setWakeUp(nullptr);
        delete main.data();
        return m_fallback.Run(launcher, queue);
    }
    FirstPaintLog firstPaint(main);
    app.installEventFilter(&firstPaint);
    main->ShowWindow();
    main->CenterWindow();
    QApplication::exec();
    app.removeEventFilter(&firstPaint);

    // Nothing reaches the application once it is gone; the workers may still post.
    queue.setWakeUp(nullptr);
    if (main)
        delete main.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window the player closed is an ordinary end of the run, not a failure.
    return closeRequested ? kProcessPending : kDone;
}

void WindowFrontEnd::ShowStartFailure(const String& line) {
    m_fallback.ShowStartFailure(line);
}

void WindowFrontEnd::ShowNotice(const String& line) {
    m_fallback.ShowNotice(line);
}
