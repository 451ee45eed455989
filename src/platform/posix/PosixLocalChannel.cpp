/*
 * Carries short messages between processes of one user over Linux abstract-namespace Unix stream
 * sockets. listen binds the name and starts a thread that accepts each connection, checks the
 * peer's uid, reads one message and passes it to the handler. close wakes that thread through a
 * pipe, joins it and closes the descriptors, and the destructor calls close. sendToLocalChannel
 * connects, sends one message and closes, and closing is what ends the message for the reader.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/LocalChannel.h"

namespace platform {
namespace {

// A message longer than this many bytes is dropped whole rather than cut short.
constexpr size_t kMaxMessage = 64;
constexpr int kReadTimeoutMs = 1000;

socklen_t abstractAddress(const std::string& name, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace.
    size_t length = std::min(name.size(), sizeof addr->sun_path - 1);
    std::memcpy(addr->sun_path + 1, name.data(), length);
    // Abstract names use every byte up to the given length, so only the bytes used are counted: a
    // name "app" gives the path offset plus 1 plus 3.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

class PosixLocalChannel final : public LocalChannel {
public:
    ~PosixLocalChannel() override { close(); }

    bool listen(const std::string& name, Handler onMessage, int* errorCode) override {
        // Calling listen again first stops the previous listener and its thread.
        close();
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr;
        socklen_t length = abstractAddress(name, &addr);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
            ::listen(fd, 4) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
            if (errorCode)
                *errorCode = errno;
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        m_fd = fd;
        // The handler is moved into the thread and always runs there, never on the caller's
        // thread.
        m_thread = std::thread([this, onMessage = std::move(onMessage)] { serve(onMessage); });
        return true;
    }

    void close() override {
        // A channel that is not listening has m_fd at -1, so extra calls and the destructor's call
        // do nothing.
        if (m_fd < 0)
            return;
        // The byte on the pipe wakes the poll in serve so that it returns; without it join would
        // block forever.
        char stop = 1;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
        ::close(m_fd);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        m_fd = -1;
    }

private:
    void serve(const Handler& onMessage) {
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // Any event on the wake pipe, data or hang-up, ends the thread.
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string message;
            // Connections are handled one at a time, so a stalled sender holds the others back for
            // up to a read timeout.
            if (fromSameUser(client) && readMessage(client, &message))
                onMessage(message);
            ::close(client);
        }
    }

    static bool fromSameUser(int client) {
        ucred peer{};
        socklen_t length = sizeof peer;
        return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
               peer.uid == ::getuid();
    }

    // Up to kMaxMessage bytes until the sender closes; a sender that stalls is dropped.
    static bool readMessage(int client, std::string* message) {
        char buffer[kMaxMessage + 1];
        size_t got = 0;
        // The buffer has one spare byte so an overlong message is caught: 64 bytes then EOF is
        // accepted, while a 65th byte ends the loop and the message is refused.
        while (got <= kMaxMessage) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, kReadTimeoutMs) <= 0)
                return false;
            ssize_t n = ::read(client, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0) {
                message->assign(buffer, got);
                return true;
            }
            got += static_cast<size_t>(n);
        }
        return false;
    }

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<LocalChannel> makeLocalChannel() {
    return std::make_unique<PosixLocalChannel>();
}

bool sendToLocalChannel(const std::string& name, const std::string& message, int* errorCode) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    socklen_t length = abstractAddress(name, &addr);
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE signal; a partial
    // send counts as a failure.
    bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0 &&
                ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(message.size());
    if (!sent && errorCode)
        *errorCode = errno;
    if (fd >= 0)
        ::close(fd);
    return sent;
}

}  // namespace platform
