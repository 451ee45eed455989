#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/Display.h"
#include "platform/posix/PosixSpawn.h"

namespace platform {
namespace {

// X servers keep 24 colour bits in 32-bit pixels; xrandr does not print the depth.
constexpr int kBitsPerPixel = 32;

std::string runXrandr() {
    std::string xrandr = findOnPath("xrandr");
    if (xrandr.empty())
        return {};
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    SpawnOptions options;
    options.stdoutFd = pipeFds[1];
    options.quietStderr = true;
    pid_t pid = -1;
    int rc = spawnProgram(xrandr, {xrandr, "--query"}, options, &pid);
    ::close(pipeFds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                out.append(buf, static_cast<size_t>(n));
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(pipeFds[0]);
    return out;
}

// The modes listed under the primary output (the first connected one when none is marked):
// indented lines "   1920x1080     60.00*+  59.94", one mode per refresh rate.
std::vector<DisplayMode> parseXrandr(const std::string& text) {
    std::vector<DisplayMode> primary, first;
    std::vector<DisplayMode>* current = nullptr;
    bool sawPrimary = false, sawConnected = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
            current = nullptr;
            if (line.find(" connected primary") != std::string::npos && !sawPrimary) {
                sawPrimary = true;
                current = &primary;
            } else if (line.find(" connected") != std::string::npos && !sawConnected) {
                current = &first;
            }
            if (line.find(" connected") != std::string::npos)
                sawConnected = true;
            continue;
        }
        if (!current)
            continue;
        std::istringstream words(line);
        std::string size;
        words >> size;
        int width = 0, height = 0;
        char x = 0;
        std::istringstream dims(size);
        if (!(dims >> width >> x >> height) || x != 'x')
            continue;
        std::string rate;
        while (words >> rate) {
            double hz = std::strtod(rate.c_str(), nullptr);
            if (hz > 0)
                current->push_back({width, height, kBitsPerPixel, static_cast<int>(hz + 0.5)});
        }
    }
    return sawPrimary ? primary : first;
}

class PosixDisplay final : public Display {
public:
    std::vector<DisplayMode> modes() override {
        // No display at all, or Wayland alone, which has no common way to list modes
        // (XWayland sets DISPLAY and answers xrandr).
        if (!std::getenv("DISPLAY"))
            return {};
        return parseXrandr(runXrandr());
    }
};

}  // namespace

Display& display() {
    static PosixDisplay instance;
    return instance;
}

}  // namespace platform
