#pragma once

#include <vector>

namespace platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz
};

// The display the program's windows appear on.
class Display {
public:
    virtual ~Display() = default;
    // Every mode the primary display offers, in the system's order; empty when there is no
    // display or the system does not tell (POSIX: no DISPLAY and no WAYLAND_DISPLAY, or no
    // "xrandr" to ask).
    virtual std::vector<DisplayMode> modes() = 0;
};

Display& display();

}  // namespace platform
