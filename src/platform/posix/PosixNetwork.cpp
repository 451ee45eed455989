/*
 * Tests whether a TCP connection to a host and port can be opened within a time limit, and reports
 * the kernel's version. canConnect resolves the host and tries each address in turn through
 * connectOne. All tries share one deadline, so the total wait stays within timeoutMs. A connection
 * that succeeds is closed at once, because only reachability is reported.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/Network.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One non-blocking connect to one resolved address, waiting at most until the deadline.
bool connectOne(const addrinfo& ai, SteadyClock::time_point deadline) {
    int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0)
        return false;
    // A non-blocking connect can still finish at once, for example on loopback.
    bool ok = ::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd pfd{fd, POLLOUT, 0};
        for (;;) {
            // The time left is computed again on each pass so that retries after EINTR never run
            // past the deadline.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              SteadyClock::now());
            if (left.count() <= 0)
                break;
            int n = ::poll(&pfd, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR)
                continue;
            // Writability only means the attempt has ended; SO_ERROR tells whether it succeeded.
            if (n == 1) {
                int err = 0;
                socklen_t len = sizeof(err);
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
            break;
        }
    }
    ::close(fd);
    return ok;
}

class PosixNetwork final : public Network {
public:
    bool canConnect(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs) override {
        if (host.empty() || port == 0)
            return false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
            return false;
        // If the first address uses up the whole time, later addresses find no time left and fail
        // at once.
        auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        bool ok = false;
        for (addrinfo* ai = list; ai && !ok; ai = ai->ai_next) ok = connectOne(*ai, deadline);
        ::freeaddrinfo(list);
        return ok;
    }

    void systemVersion(int& major, int& minor) override {
        major = minor = 0;
        utsname info;
        // A release such as "6.5.0-14" gives 6 and 5; on failure both stay 0.
        if (::uname(&info) == 0)
            std::sscanf(info.release, "%d.%d", &major, &minor);
    }
};

}  // namespace

Network& network() {
    static PosixNetwork instance;
    return instance;
}

}  // namespace platform
