/*
 * Decides whether a Qt window can open, cheapest checks first: an environment override, then a
 * named display, then a forked child that starts a QGuiApplication with its stderr piped back. The
 * child's exit status gives the answer; on failure its output is reduced to one reason line.
 */
#include "ui/WindowProbe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>

namespace {

bool hasVariable(const char* name) {
    // Set but empty counts as absent.
    const char* value = std::getenv(name);
    return value && *value;
}

// Why the child gave up: Qt's platform layer names the cause in its own lines ("qt.qpa.xcb:
// could not connect to display :1", "qt.qpa.plugin: Could not find the Qt platform plugin"),
// the first of which is taken; else the last line.
std::string failureLine(const std::string& text) {
    std::string last;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A qt.qpa. line wins at once even when later lines follow; e.g. "x\nqt.qpa.xcb: no
        // display\nAborted" gives the middle line, while "a\nb\n" gives "b".
        if (line.rfind("qt.qpa.", 0) == 0)
            return line;
        if (!line.empty())
            last = line;
        begin = end + 1;
    }
    return last;
}

}  // namespace

bool WindowProbe::Available(std::string* reason) {
    const char* ui = std::getenv("VELKA2_UI");
    if (ui && std::string(ui) == "console") {
        *reason = "VELKA2_UI=console";
        return false;
    }
    if (!hasVariable("QT_QPA_PLATFORM") && !hasVariable("DISPLAY") &&
        !hasVariable("WAYLAND_DISPLAY")) {
        *reason = "no display";
        return false;
    }
    int out[2];
    if (::pipe(out) != 0) {
        *reason = "no pipe for the display probe";
        return false;
    }
    pid_t pid = ::fork();
    // The child sends stderr into the pipe so the parent can read Qt's complaint.
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 2);
        static char name[] = "Launcher";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        new QGuiApplication(argc, argv);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    // Reads until every write end is closed, that is until the child exits; the parent closed its
    // own write end first, otherwise this loop would never end.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        *reason = "the display probe did not run";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string line = failureLine(said);
    *reason = line.empty() ? "the display probe failed" : line;
    return false;
}
