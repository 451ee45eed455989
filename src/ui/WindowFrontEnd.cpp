#include "ui/WindowFrontEnd.h"

#include <QApplication>
#include <QPointer>

#include "kernel/Log.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/Paths.h"
#include "ui/CMainWnd.h"
#include "ui/QtText.h"
#include "ui/toolkit/SkinArchive.h"

WindowFrontEnd::WindowFrontEnd(int& argc, char** argv, FrontEndLoop& fallback,
                               std::string unavailable)
    : m_argc(argc), m_argv(argv), m_fallback(fallback), m_unavailable(std::move(unavailable)) {}

FrontEndLoop::Result WindowFrontEnd::Run(LauncherControl& launcher, FrontEndQueue& queue) {
    if (!m_unavailable.empty()) {
        LogInfoA("console front end: %s", m_unavailable);
        return m_fallback.Run(launcher, queue);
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
            if (!main)
                continue;
            if (item->close) {
                closeRequested = true;
                main->CloseAll();
            } else if (item->message == FrontEnd::kServerListDone) {
                main->OnServerListDone(item->wParam, item->lParam);
            } else if (item->message == FrontEnd::kZoneStateReady) {
                main->OnZoneStateDone();
            } else if (item->message == FrontEnd::kNetworkEntry) {
                main->OnNetworkEntry(item->wParam);
            }
        }
    };
    queue.setWakeUp([&app, &drain] {
        QMetaObject::invokeMethod(&app, drain, Qt::QueuedConnection);
    });

    if (!main->Create(nullptr, QStringLiteral("Velka2"))) {
        LogErrorA("window not available: no usable skin");
        queue.setWakeUp(nullptr);
        delete main.data();
        return m_fallback.Run(launcher, queue);
    }
    main->ShowWindow();
    main->CenterWindow();
    QApplication::exec();

    // Nothing reaches the application once it is gone; the workers may still post.
    queue.setWakeUp(nullptr);
    if (main)
        delete main.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closeRequested ? kProcessPending : kFailed;
}

void WindowFrontEnd::ShowStartFailure(const String& line) {
    m_fallback.ShowStartFailure(line);
}
