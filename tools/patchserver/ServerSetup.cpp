#include "ServerSetup.h"

#include <csignal>

#include "RangeResponse.h"

void ServerSetup::apply(httplib::Server& server, size_t threads) {
    ::signal(SIGPIPE, SIG_IGN);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_keep_alive_max_count(kKeepAliveRequests);
    // Head and body leave in separate writes: with Nagle's algorithm every small answer
    // would wait for the client's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    RangeResponse::takeOverRanges(server);
}

uint16_t ServerSetup::startOnLoopback(httplib::Server& server, std::thread& thread) {
    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return 0;
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    return static_cast<uint16_t>(port);
}
