#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// A named channel between programs of the same user on this machine (on POSIX a local
// socket in Linux's abstract namespace: nothing on disk to clean up after a crash). One
// program listens under a name; another sends it one short text.
class LocalChannel {
public:
    using Handler = std::function<void(const std::string& message)>;

    virtual ~LocalChannel() = default;
    // Listens under name until close or destruction. Each message (at most 64 bytes; a
    // sender of another user is refused) goes to onMessage on the channel's own thread. False
    // with the system's code when the name is taken or no socket could be made.
    virtual bool listen(const std::string& name, Handler onMessage, int* errorCode) = 0;
    // Stops listening; when it returns, onMessage is neither running nor called again.
    virtual void close() = 0;
};

std::unique_ptr<LocalChannel> makeLocalChannel();

// Sends one message to the program listening under name; false with the system's code
// (ECONNREFUSED when nobody listens).
bool sendToLocalChannel(const std::string& name, const std::string& message, int* errorCode);

}  // namespace platform
