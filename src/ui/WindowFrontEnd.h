#pragma once

#include <string>

#include "launcher/FrontEndLoop.h"

// The launcher's window as the front end: a Qt application with the main window. What the
// workers post reaches the UI thread as queued calls. A window that cannot be made (no
// usable skin) is logged and the fallback front end (the console) runs instead.
class WindowFrontEnd : public FrontEndLoop {
public:
    // unavailable: why the window cannot run (see WindowProbe); empty when it can.
    WindowFrontEnd(int& argc, char** argv, FrontEndLoop& fallback, std::string unavailable);

    Result Run(LauncherControl& launcher, FrontEndQueue& queue) override;
    void ShowStartFailure(const String& line) override;
    void ShowNotice(const String& line) override;

private:
    int& m_argc;
    char** m_argv;
    FrontEndLoop& m_fallback;
    std::string m_unavailable;
};
