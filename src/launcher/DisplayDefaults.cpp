#include "launcher/DisplayDefaults.h"

#include "launcher/LauncherConfig.h"

bool ApplyDisplayDefaults(const std::vector<platform::DisplayMode>& modes, IniFile& ini) {
    if (ini.HasKey(u"video", u"screenwidth"))
        return false;
    // Modes below 1024 x 768 are not offered to the game, and 1024 x 768 itself is the
    // game's own default, so only a larger width counts.
    int width = 0, height = 0;
    for (const platform::DisplayMode& mode : modes) {
        if (mode.width < 1025 || mode.height < 768)
            continue;
        if (mode.width > width || (mode.width == width && mode.height > height)) {
            width = mode.width;
            height = mode.height;
        }
    }
    if (width == 0)
        return false;
    LauncherConfig::WriteVideo(ini, width, height, true);
    return true;
}
