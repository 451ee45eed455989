#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <thread>

// How the patch server and the tests' servers run cpp-httplib for launchers.
class ServerSetup {
public:
    // Requests one keep-alive connection may carry before the server closes it (the
    // library's default is 5): a launcher reads thousands of ranges over each connection.
    static constexpr size_t kKeepAliveRequests = 1000000;

    // threads: how many connections are served at once; each keep-alive connection holds
    // a thread while it stays open. Also keeps a client that leaves in the middle of an
    // answer from ending the process (SIGPIPE), sends small answers without waiting for
    // the client's delayed acknowledgement, and lets RangeResponse decide ranges.
    static void apply(httplib::Server& server, size_t threads);
    // Binds to a free port of 127.0.0.1 and runs the server on `thread`, returning once it
    // accepts connections (stop() before that would leave the loop running for good). The
    // port, or 0 when none could be bound.
    static uint16_t startOnLoopback(httplib::Server& server, std::thread& thread);
};
