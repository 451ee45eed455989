// The player's launcher: the window where a display is available, the console front end
// without one, with VELKA2_UI=console, or when the window cannot start.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/BuiltInKey.h"
#include "console/ConsoleCheckFrontEnd.h"
#include "console/ConsoleFrontEnd.h"
#include "kernel/BuildVersion.h"
#include "kernel/String.h"
#include "launcher/EntryTypeChannel.h"
#include "launcher/LauncherApp.h"
#include "launcher/Paths.h"
#include "platform/System.h"
#include "ui/WindowFrontEnd.h"
#include "ui/WindowProbe.h"

namespace {

// Prints the usage text to the given stream: standard output for --help, standard error after a
// usage error.
void printUsage(std::FILE* to) {
    std::fputs(
        "Usage: Launcher [restart|debug] [--brenna VALUE] [--zone ID]\n"
        "       Launcher --check [--repair] [--brenna VALUE]\n"
        "       Launcher --entrytype N\n"
        "Keeps the game up to date and starts it.\n"
        "  restart          continue after a self-update (the launcher passes it itself)\n"
        "  debug            do not replace the launcher's own files\n"
        "  --brenna VALUE   a channel value handed on to the game\n"
        "  --entrytype N    tell the launcher running from this folder the network entry\n"
        "                   (0 to 3), then exit\n"
        "  --check          check the run-time libraries, the DirectX files, the patch servers\n"
        "                   and every entry of the local packs; when packs are damaged, ask\n"
        "                   (on a terminal) whether to repair them now: the update fetches\n"
        "                   the damaged entries again, then the game starts\n"
        "  --repair         with --check: repair without asking\n"
        "  --zone ID        play in this zone (an id of the zone table) and remember it\n"
        "  --version        print the version and build time\n"
        "Other arguments are ignored and named in the log.\n"
        "Exit status: 0 when the game was started or no check failed, 1 when the run or a\n"
        "check failed (and no repair ran, or the repair failed), 2 for a usage error;\n"
        "130, 143, 129 after Ctrl-C, SIGTERM, SIGHUP (the run closes in order and\n"
        "starts nothing).\n"
        "Environment: VELKA2_UI=console forces the console front end;\n"
        "VELKA2_SERVERLIST_SOURCES=\"base0,dir0;base1,dir1\" replaces the server-list sources;\n"
        "VELKA2_NEWS_URL replaces the news page of the window.\n",
        to);
}

}  // namespace

// Acts only on the few arguments it must handle itself, then hands every argument to LauncherApp,
// which runs the update and game start through the window or a console front end; the exit status
// is LauncherApp::Run's unless a usage check here ends the program first.
int main(int argc, char** argv) {
    // Wherever they stand, these answer and end the program before any run begins.
    for (int i = 1; i < argc; ++i) {
        // Checked across all arguments before anything else, so "Launcher debug --help" still
        // prints the usage and starts nothing.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            // __DATE__ and __TIME__ are those of this file's compilation.
            std::puts(versionText("Launcher", __DATE__, __TIME__).c_str());
            return 0;
        }
    }
    // --entrytype is handled here only as the sole option in first place; in any other position it
    // goes on to LauncherApp::UsageError with the rest of the arguments.
    if (argc == 3 && std::strcmp(argv[1], "--entrytype") == 0) {
        int64_t code = 0;
        if (!EntryTypeChannel::ParseCode(argv[2], &code)) {
            std::fprintf(stderr, "Launcher: --entrytype needs a number, not \"%s\"\n", argv[2]);
            return 2;
        }
        // The code goes to a launcher running from this program's folder: 0 when one took it, 1
        // when none did, 2 above for a code that does not parse.
        if (EntryTypeChannel::Send(ExeDir(), code))
            return 0;
        std::fprintf(stderr, "Launcher: no launcher is running from %s\n",
                     ExeDir().toUtf8().c_str());
        return 1;
    }
    bool check = false, repair = false;
    // Flags may stand in any position and may repeat; only their presence counts.
    for (int i = 1; i < argc; ++i) {
        check = check || std::strcmp(argv[i], "--check") == 0;
        repair = repair || std::strcmp(argv[i], "--repair") == 0;
    }
    // A lone --repair is a usage error with exit status 2, found before any front end is built.
    if (repair && !check) {
        std::fputs("Launcher: --repair goes with --check\n", stderr);
        printUsage(stderr);
        return 2;
    }
    std::vector<String> args;
    // argv[0] is kept, so args has argc entries, the same list that UsageError and Run receive.
    for (int i = 0; i < argc; ++i) args.push_back(String::fromUtf8(argv[i]));
    if (String usage = LauncherApp::UsageError(args); !usage.empty()) {
        std::fprintf(stderr, "Launcher: %s (see Launcher --help)\n", usage.toUtf8().c_str());
        return 2;
    }

    // Built in every case: the check front end asks its question and runs the repair through it,
    // and the window front end is given it.
    ConsoleFrontEnd console(stdout, stderr, stdin, platform::system().stdinIsTerminal(),
                            platform::system().stdoutIsTerminal());
    LauncherApp app;
    app.publisherKey = builtInPublisherKey();
    // The window is probed before any thread starts. A console choice travels to a
    // restarted launcher through the environment.
    std::string unavailable;
    // --check always uses the console; otherwise a failed probe leaves its reason in unavailable,
    // which the window front end receives.
    if (check || !WindowProbe::Available(&unavailable))
        platform::system().setEnvironment("VELKA2_UI", "console");
    app.publisherKey = builtInPublisherKey();
    // With --check the checks run first and, when a repair is chosen, the console front end's
    // normal update follows.
    if (check) {
        ConsoleCheckFrontEnd checker(console, stdout, platform::system().stdoutIsTerminal(),
                                     repair);
        return app.Run(args, checker);
    }
    WindowFrontEnd window(argc, argv, console, unavailable);
    return app.Run(args, window);
}
