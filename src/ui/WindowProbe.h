#pragma once

#include <string>

// Whether the launcher's window can run: VELKA2_UI is not "console", a display is named
// (DISPLAY, WAYLAND_DISPLAY, or QT_QPA_PLATFORM such as "offscreen"), and Qt's platform
// starts against it. The last is tried in a short-lived child process, because Qt ends the
// process when its platform plugin is missing or the display refuses the connection. Call
// before any thread starts. False with the reason otherwise.
struct WindowProbe {
    static bool Available(std::string* reason);
};
