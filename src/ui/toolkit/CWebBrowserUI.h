#pragma once

#include <QUrl>

#include "ui/toolkit/CControlUI.h"

class QWebEngineView;

namespace dui {

class CWebBrowserEventHandler;

// An embedded web browser with a home page. The browser engine starts on the first
// navigation, so a window whose page is never asked for costs nothing. A page that does not
// load is replaced by a short local message (the "errortext" attribute).
class CWebBrowserUI : public CControlUI {
public:
    explicit CWebBrowserUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("WebBrowserUI"); }
    CControlUI* GetInterface(const QString& name) override;

    void SetHomePage(const QString& url) { m_homePage = url; }
    QString GetHomePage() const { return m_homePage; }
    void NavigateHomePage() { Navigate(m_homePage); }
    void Navigate(const QString& url);
    void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) { m_handler = handler; }
    void SetErrorText(const QString& text) { m_errorText = text; }
    // The engine's view; null before the first navigation.
    QWebEngineView* View() const { return m_view; }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createView();
    void showError(const QUrl& url);

    QWebEngineView* m_view = nullptr;
    CWebBrowserEventHandler* m_handler = nullptr;
    QString m_homePage;
    QString m_errorText;
};

}  // namespace dui
