#include "BenchServer.h"

#include "RangeResponse.h"
#include "ServerSetup.h"

namespace {
// Every keep-alive connection holds a thread: the launcher keeps one per pack open.
constexpr size_t kThreads = 64;
}  // namespace

BenchServer::BenchServer(std::string root, std::chrono::microseconds delay)
    : m_tree(std::move(root)), m_delay(delay) {
    ServerSetup::apply(m_server, kThreads);
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    m_port = ServerSetup::startOnLoopback(m_server, m_thread);
}

BenchServer::~BenchServer() {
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
    if (std::string file = m_tree.resolve(request.path); !file.empty())
        reader = RangeResponse::openFile(file, size);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_traffic.requests;
    }
    if (!reader) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
    }
    RangeResponse::Span span = RangeResponse::select(request, size);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_traffic.rangeRequests += span.status == 206 ? 1 : 0;
        m_traffic.bytes += span.count;
    }
    if (m_delay.count() > 0)
        std::this_thread::sleep_for(m_delay);
    RangeResponse::send(response, span, size, std::move(reader));
}
