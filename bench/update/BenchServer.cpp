/*
 * Serves the files of a FileTree over HTTP on loopback and counts the traffic. The constructor
 * applies the shared setup, sends every GET to answer and then starts the server; the destructor
 * stops it and joins its thread. answer resolves the path, counts the request, picks one span or
 * several, waits the configured delay and streams the body through a reader that adds up the bytes
 * read. All counters sit in one Traffic guarded by m_lock, which traffic copies out and
 * clearTraffic resets.
 */
#include "BenchServer.h"

#include "RangeResponse.h"
#include "ServerSetup.h"

namespace {
// Every keep-alive connection holds a thread: the launcher keeps one per pack open.
constexpr size_t kThreads = 64;
}  // namespace

BenchServer::BenchServer(std::string root, std::chrono::microseconds delay, bool severalRanges)
    : m_tree(std::move(root)), m_delay(delay), m_severalRanges(severalRanges) {
    ServerSetup::apply(m_server, kThreads);
    // The pattern ".*" matches every path, so all GET requests reach answer.
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    // The handler is registered before the server starts, so no request can arrive without it.
    m_port = ServerSetup::startOnLoopback(m_server, m_thread);
}

BenchServer::~BenchServer() {
    // stop ends the listening loop; otherwise the join below would wait forever.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string BenchServer::address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

BenchServer::Traffic BenchServer::traffic() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_traffic;
}

void BenchServer::clearTraffic() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_traffic = {};
}

void BenchServer::answer(const httplib::Request& request, httplib::Response& response) {
    uint64_t size = 0;
    RangeResponse::Reader reader;
    // A path the tree does not resolve leaves reader empty and is answered with 404, though it
    // still counts as a request.
    if (std::string file = m_tree.resolve(request.path); !file.empty())
        reader = RangeResponse::openFile(file, size);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_traffic.requests;
        // Pack requests are counted by the ".pak" suffix alone.
        m_traffic.packRequests += request.path.ends_with(".pak") ? 1 : 0;
    }
    if (!reader) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
    }
    std::vector<RangeResponse::Span> parts =
        m_severalRanges ? RangeResponse::selectParts(request, size)
                        : std::vector{RangeResponse::select(request, size)};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A request counts as a range request when its first span answers 206.
        m_traffic.rangeRequests += parts.front().status == 206 ? 1 : 0;
    }
    if (m_delay.count() > 0)
        std::this_thread::sleep_for(m_delay);
    // Counted as read: a client that stops a whole-file answer early takes only part of it.
    auto counted = [this, reader](uint64_t offset, char* out, size_t want) {
        size_t got = reader(offset, out, want);
        std::lock_guard<std::mutex> guard(m_lock);
        m_traffic.bytes += got;
        return got;
    };
    RangeResponse::sendParts(response, parts, size, counted);
}
