/*
 * Wraps a web engine view that fills the control and is created on the first navigation.
 * New-window requests go to the registered handler and are not opened by the view itself. A failed
 * load replaces the page with a local message built from the error text.
 */
#include "ui/toolkit/CWebBrowserUI.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "ui/toolkit/CWebBrowserEventHandler.h"
#include "ui/toolkit/WindowImplBase.h"

namespace dui {

CWebBrowserUI::CWebBrowserUI(QWidget* parent) : CControlUI(parent) {}

CControlUI* CWebBrowserUI::GetInterface(const QString& name) {
    return name == QStringLiteral("WebBrowser") ? this : CControlUI::GetInterface(name);
}

void CWebBrowserUI::SetAttribute(const QString& name, const QString& value) {
    if (name == QStringLiteral("homepage"))
        SetHomePage(value);
    else if (name == QStringLiteral("errortext"))
        SetErrorText(value);
    else
        CControlUI::SetAttribute(name, value);
}

void CWebBrowserUI::createView() {
    m_view = new QWebEngineView(this);
    m_view->setGeometry(rect());
    // The same dark colour as the error page, shown before any page paints.
    m_view->page()->setBackgroundColor(QColor(0x14, 0x18, 0x22));
    QObject::connect(m_view->page(), &QWebEnginePage::newWindowRequested, this,
                     [this](QWebEngineNewWindowRequest& request) {
                         bool cancel = false;
                         if (m_handler)
                             m_handler->NewWindow(this, request.requestedUrl(), &cancel);
                         // Not adopting the request's page drops it, which is the cancel;
                         // without a handler the page simply stays where it is.
                     });
    QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // Only a failed load shows the message, for the address the view was on.
        if (!ok)
            showError(m_view->url());
    });
    m_view->show();
}

void CWebBrowserUI::Navigate(const QString& url) {
    // An empty address does nothing and creates no engine.
    if (url.isEmpty())
        return;
    if (!m_view)
        createView();
    // fromUserInput accepts an address typed without a scheme as well as a full URL.
    m_view->load(QUrl::fromUserInput(url));
}

void CWebBrowserUI::showError(const QUrl& url) {
    // The message page is loaded under about:blank, so skipping these schemes keeps a failure of
    // that page from producing another message.
    if (url.scheme() == QStringLiteral("about") || url.scheme() == QStringLiteral("data"))
        return;
    // The message replaces the failed page only; its own address stays unchanged, so a
    // later navigation works as before.
    QString text =
        m_errorText.isEmpty() ? QStringLiteral("The page could not be loaded.") : m_errorText;
    // The text is HTML-escaped so markup in it is shown literally.
    m_view->setHtml(QStringLiteral("<html><body style=\"margin:0;background:#141822;"
                                   "color:#8A94A8;font:15px sans-serif;display:flex;"
                                   "align-items:center;justify-content:center;height:100vh\">"
                                   "<p>%1</p></body></html>")
                        .arg(text.toHtmlEscaped()),
                    QUrl(QStringLiteral("about:blank")));
}

void CWebBrowserUI::resizeEvent(QResizeEvent*) {
    // Keeps the view at the control's size.
    if (m_view)
        m_view->setGeometry(rect());
}

}  // namespace dui
