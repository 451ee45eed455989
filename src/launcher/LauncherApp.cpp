#include "launcher/LauncherApp.h"

void LauncherApp::parseCommandLine(const std::vector<String>& args) {
    if (args.size() >= 2) {
        if (args[1] == u"restart")
            restarted = true;
        if (args[1] == u"debug")
            selfUpdateEnabled = false;
    }
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--brenna") {
            channelArgs = String::format(u"%s %s", args[i], args[i + 1]);
            break;
        }
    }
}
