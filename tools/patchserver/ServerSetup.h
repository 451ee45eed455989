#pragma once

#include <httplib.h>

#include <cstddef>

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
};
