// The player's launcher. Without a display (or with VELKA2_UI=console) the console front
// end drives the run; the window is chosen where a display is available once it exists.
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/ConsoleFrontEnd.h"
#include "kernel/String.h"
#include "launcher/LauncherApp.h"
#include "platform/System.h"

namespace {

void printUsage() {
    std::puts(
        "Usage: Launcher [restart|debug] [--brenna VALUE]\n"
        "Keeps the game up to date and starts it.\n"
        "  restart          continue after a self-update (the launcher passes it itself)\n"
        "  debug            do not replace the launcher's own files\n"
        "  --brenna VALUE   a channel value handed on to the game\n"
        "Environment: VELKA2_UI=console forces the console front end;\n"
        "VELKA2_SERVERLIST_SOURCES=\"base0,dir0;base1,dir1\" replaces the server-list sources.");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage();
        return 0;
    }
    std::vector<String> args;
    for (int i = 0; i < argc; ++i) args.push_back(String::fromUtf8(argv[i]));

    // The window front end is not part of this build: every run uses the console. The choice
    // travels to a restarted launcher through the environment.
    platform::system().setEnvironment("VELKA2_UI", "console");
    ConsoleFrontEnd console(stdout, stderr, stdin, platform::system().stdinIsTerminal(),
                            platform::system().stdoutIsTerminal());
    LauncherApp app;
    return app.Run(args, console);
}
