#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/Shell.h"
#include "platform/posix/PosixSpawn.h"

namespace platform {
namespace {

class PosixShell final : public Shell {
public:
    bool openInBrowser(const std::string& utf8Address, int* errorCode) override {
        int rc = open(utf8Address);
        if (rc != 0 && errorCode)
            *errorCode = rc;
        return rc == 0;
    }

private:
    static int open(const std::string& address) {
        // The opener would read an address starting with "-" as an option.
        if (address.empty() || address[0] == '-')
            return EINVAL;
        std::string opener = findOnPath("xdg-open");
        if (opener.empty())
            return ENOENT;
        // The browser's chatter must not land in the console front end's output.
        int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet < 0)
            return errno;
        SpawnOptions options;
        options.stdoutFd = quiet;
        options.quietStderr = true;
        pid_t pid = -1;
        int rc = spawnProgram(opener, {"xdg-open", address}, options, &pid);
        ::close(quiet);
        if (rc != 0)
            return rc;
        // Nobody waits for the opener, but its exit status must be collected or it stays
        // behind as a zombie for the rest of the run.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
};

}  // namespace

Shell& shell() {
    static PosixShell instance;
    return instance;
}

}  // namespace platform
