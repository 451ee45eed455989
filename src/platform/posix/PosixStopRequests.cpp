#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/StopRequests.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Written to the pipe by unwatch: no signal has the number 0.
constexpr unsigned char kQuit = 0;

// The handler may only make async-signal-safe calls: it hands the signal's number to the
// watching thread through a pipe and leaves the rest to it.
int g_pipe[2] = {-1, -1};

void onSignal(int number) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

class PosixStopRequests final : public StopRequests {
public:
    bool watch(Handler onStop) override {
        if (m_watching || ::pipe2(g_pipe, O_CLOEXEC) != 0)
            return false;
        m_thread = std::thread([onStop = std::move(onStop)] {
            unsigned char byte = kQuit;
            for (;;) {
                ssize_t n = ::read(g_pipe[0], &byte, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || byte == kQuit)
                    return;
                onStop(128 + byte);
            }
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // The program's own system calls go on as if nothing happened; the second request of
        // a kind finds the default action again.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &m_previous[i]);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &m_previousPipe);
        m_watching = true;
        return true;
    }

    void unwatch() override {
        if (!m_watching)
            return;
        for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &m_previous[i], nullptr);
        ::sigaction(SIGPIPE, &m_previousPipe, nullptr);
        unsigned char quit = kQuit;
        (void)!::write(g_pipe[1], &quit, 1);
        m_thread.join();
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
        m_watching = false;
    }

private:
    bool m_watching = false;
    std::thread m_thread;
    struct sigaction m_previous[kSignalCount];
    struct sigaction m_previousPipe;
};

}  // namespace

StopRequests& stopRequests() {
    static PosixStopRequests instance;
    return instance;
}

}  // namespace platform
