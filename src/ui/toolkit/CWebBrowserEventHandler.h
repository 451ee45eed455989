#pragma once

#include <QUrl>

namespace dui {

class CWebBrowserUI;

// What an embedded browser asks of its owner.
class CWebBrowserEventHandler {
public:
    virtual ~CWebBrowserEventHandler() = default;
    // A page asks for a new window. Setting *cancel keeps the browser from opening one.
    virtual void NewWindow(CWebBrowserUI* browser, const QUrl& url, bool* cancel) = 0;
};

}  // namespace dui
