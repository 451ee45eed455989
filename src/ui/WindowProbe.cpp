#include "ui/WindowProbe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>

namespace {

bool hasVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The last line the child wrote, which is where Qt says why it gave up.
std::string lastLine(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return std::string();
    size_t begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - begin);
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
    std::string line = lastLine(said);
    *reason = line.empty() ? "the display probe failed" : line;
    return false;
}
