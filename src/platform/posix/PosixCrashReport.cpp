#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/CrashReport.h"
#include "platform/Files.h"

namespace platform {
namespace {

// Everything the handler touches is prepared at install time: once a fault has happened
// only async-signal-safe calls may run, so no allocation, no stdio and no logging.
struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"},
    {SIGFPE, "SIGFPE"},   {SIGABRT, "SIGABRT"},
};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kMaxFrames = 64;
// Big enough for backtrace() after a stack overflow.
constexpr size_t kAltStackSize = 64 * 1024;

char g_path[4096];
struct sigaction g_previous[kSignalCount];
std::atomic<bool> g_installed{false};
std::atomic<bool> g_reported{false};
alignas(16) char g_altStack[kAltStackSize];

void writeText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Digits without stdio: base 10, or base 16 with "0x" and leading zeros.
void writeNumber(int fd, std::uint64_t value, bool hex) {
    char digits[32];
    size_t at = sizeof digits;
    digits[--at] = '\0';
    int base = hex ? 16 : 10;
    int minimum = hex ? 16 : 1;
    for (int count = 0; value != 0 || count < minimum; ++count) {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    }
    if (hex) {
        digits[--at] = 'x';
        digits[--at] = '0';
    }
    writeText(fd, digits + at);
}

void writeReport(size_t index, const siginfo_t* info) {
    ::unlink(g_path);
    int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        writeText(STDERR_FILENO, "Open ");
        writeText(STDERR_FILENO, g_path);
        writeText(STDERR_FILENO, " Fail\n");
        return;
    }
    writeText(fd, "signal: ");
    writeNumber(fd, static_cast<std::uint64_t>(kSignals[index].number), false);
    writeText(fd, " ");
    writeText(fd, kSignals[index].name);
    writeText(fd, "\ncode: ");
    writeNumber(fd, static_cast<std::uint64_t>(static_cast<std::uint32_t>(info->si_code)), false);
    writeText(fd, "\naddress: ");
    writeNumber(fd, reinterpret_cast<std::uintptr_t>(info->si_addr), true);
    writeText(fd, "\nprocess: ");
    writeNumber(fd, static_cast<std::uint64_t>(::getpid()), false);
    writeText(fd, "\nbacktrace:\n");
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, static_cast<int>(kMaxFrames));
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void onFatalSignal(int number, siginfo_t* info, void*) {
    int savedErrno = errno;
    size_t index = 0;
    while (index + 1 < kSignalCount && kSignals[index].number != number) ++index;
    // One report per run: a second thread that faults meanwhile goes straight on.
    if (!g_reported.exchange(true))
        writeReport(index, info);
    // Hand the signal on. A fault happens again when this handler returns and then meets
    // the restored action; a signal that was sent (kill, abort) has to be raised again.
    ::sigaction(number, &g_previous[index], nullptr);
    if (info->si_code <= 0)
        ::raise(number);
    errno = savedErrno;
}

class PosixCrashReport final : public CrashReport {
public:
    bool install(const std::string& reportPath) override {
        std::string native = files().nativePath(reportPath);
        if (native.empty() || native.size() >= sizeof g_path)
            return false;
        std::memcpy(g_path, native.c_str(), native.size() + 1);
        if (g_installed.exchange(true))
            return true;

        // backtrace() loads its unwinder on first use, which would allocate in the handler.
        void* warm[1];
        ::backtrace(warm, 1);

        stack_t stack;
        std::memset(&stack, 0, sizeof stack);
        stack.ss_sp = g_altStack;
        stack.ss_size = sizeof g_altStack;
        ::sigaltstack(&stack, nullptr);

        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        bool ok = true;
        for (size_t i = 0; i < kSignalCount; ++i) {
            if (::sigaction(kSignals[i].number, &action, &g_previous[i]) != 0)
                ok = false;
        }
        return ok;
    }
};

}  // namespace

CrashReport& crashReport() {
    static PosixCrashReport instance;
    return instance;
}

}  // namespace platform
