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
