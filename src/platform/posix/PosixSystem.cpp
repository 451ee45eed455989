/*
 * Answers questions about the running process on POSIX through direct system and C library calls,
 * keeping no state in the single instance that system() hands out. Paths cross this interface with
 * backslashes: the executable path is turned from slashes into backslashes, and a folder to enter
 * is turned back before chdir.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/System.h"

namespace platform {
namespace {

class PosixSystem final : public System {
public:
    std::string executablePath() override {
        std::string buf(4096, '\0');
        // readlink writes no terminator, so the returned length n marks the end, and resize then
        // drops the unused zeros. One byte of the buffer is held back.
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0)
            return {};
        buf.resize(static_cast<size_t>(n));
        // For example, /opt/app/bin becomes \opt\app\bin.
        std::replace(buf.begin(), buf.end(), '/', '\\');
        return buf;
    }

    std::uint64_t currentThreadId() override {
        // This is the kernel's id for the calling thread, which differs from thread to thread,
        // unlike getpid.
        return static_cast<std::uint64_t>(::syscall(SYS_gettid));
    }

    bool environment(const std::string& name, std::string& value) override {
        const char* v = std::getenv(name.c_str());
        if (!v)
            return false;
        value = v;
        return true;
    }

    bool setEnvironment(const std::string& name, const std::string& value) override {
        return ::setenv(name.c_str(), value.c_str(), 1) == 0;
    }

    bool setCurrentDirectory(const std::string& path) override {
        std::string native = path;
        std::replace(native.begin(), native.end(), '\\', '/');
        return ::chdir(native.c_str()) == 0;
    }

    bool stdinIsTerminal() override { return ::isatty(0) == 1; }
    bool stdoutIsTerminal() override { return ::isatty(1) == 1; }
    bool waitForInput(int timeoutMs) override {
        pollfd input = {0, POLLIN, 0};
        // This waits on descriptor 0 for up to timeoutMs. poll returns 0 on timeout and -1 on
        // error, and both read as no input. A negative timeout waits without limit.
        return ::poll(&input, 1, timeoutMs) > 0;
    }
    // The write then fails with EFBIG.
    void failWritesBeyondFileSizeLimit() override { ::signal(SIGXFSZ, SIG_IGN); }

    bool superuser() override { return ::geteuid() == 0; }
    bool debuggerAttached() override {
        // /proc/self/status names the tracing process; 0 means none.
        int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (n <= 0)
            return false;
        buf[n] = '\0';
        const char* tracer = std::strstr(buf, "TracerPid:");
        // The offset of 10 skips "TracerPid:", and atoi passes the whitespace before the number.
        return tracer && std::atoi(tracer + 10) != 0;
    }

    void debugOutput(const std::string& utf8) override {
        // Output goes to standard error only while VELKA2_DEBUG_OUTPUT is set, whatever its value.
        if (!std::getenv("VELKA2_DEBUG_OUTPUT"))
            return;
        ssize_t ignored = ::write(2, utf8.data(), utf8.size());
        (void)ignored;
    }
};

}  // namespace

System& system() {
    static PosixSystem instance;
    return instance;
}

}  // namespace platform
