#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "FileTree.h"

// The loopback server of the benchmark: the patch server's file answers (streamed from the
// file) for a folder, on 127.0.0.1 at a free port, counting requests and the body bytes it
// reads for them. It answers several ranges in one multipart answer, or, as a server that
// does not, with the whole file. Unlike the patch server and the tests' server it sends each
// answer at once (TCP_NODELAY, as nginx does on keep-alive connections): otherwise every
// small answer waits for the client's delayed acknowledgement, about 40 ms, and the
// benchmark would measure that instead of the launcher. A delay before each answer stands
// in for the round trip of a real network.
class BenchServer {
public:
    struct Traffic {
        uint64_t requests = 0;
        uint64_t rangeRequests = 0;
        uint64_t bytes = 0;
        uint64_t packRequests = 0;  // for ".pak" files
    };

    explicit BenchServer(std::string root, std::chrono::microseconds delay = {},
                         bool severalRanges = true);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // "127.0.0.1:<port>".
    std::string address() const;
    Traffic traffic() const;
    // Whether several ranges get one multipart answer (else the whole file).
    void setSeveralRanges(bool on) { m_severalRanges = on; }
    void clearTraffic();

private:
    void answer(const httplib::Request& request, httplib::Response& response);

    FileTree m_tree;
    std::chrono::microseconds m_delay;
    std::atomic<bool> m_severalRanges;
    httplib::Server m_server;
    uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    Traffic m_traffic;
};
