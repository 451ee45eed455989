#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What the downloader asks of the system's network.
class Network {
public:
    virtual ~Network() = default;
    // True when a TCP connection to host and port opens within timeoutMs; the connection is
    // closed again at once. Stands in for the system's own connection check. Blocks the
    // caller for at most the name lookup plus timeoutMs; any thread may call it.
    virtual bool canConnect(const std::string& host, std::uint16_t port,
                            std::uint32_t timeoutMs) = 0;
    // The system's major and minor version numbers, as a client names them in its user
    // agent (the kernel release on POSIX). Both 0 when the system does not tell.
    virtual void systemVersion(int& major, int& minor) = 0;
};

Network& network();

}  // namespace platform
