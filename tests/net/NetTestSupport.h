#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/String.h"
#include "net/IHttpEventHandle.h"

// Bytes that differ at every position, from a seed, so that a shifted, repeated or
// missing piece shows.
inline std::string testBytes(size_t size, uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

inline String wide(const std::string& utf8) {
    return String::fromUtf8(utf8);
}

// A sink that appends to the std::string given as context.
inline bool appendToString(const void* data, uint32_t size, void* context) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
    return true;
}

// Remembers what a downloader reported.
class RecordingHandler : public IHttpEventHandle {
public:
    void OnHttpError(const String& message, int32_t statusCode) override {
        messages.push_back(message.toUtf8());
        statusCodes.push_back(statusCode);
    }

    std::vector<std::string> messages;
    std::vector<int32_t> statusCodes;
};

// An address on 127.0.0.1 where nothing listens.
inline std::string deadAddress() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}
