/*
 * An HTTP server for tests that answers every GET through answer. Under m_lock, answer records the
 * request, takes any fault that matches, and picks bytes either from setContent or from a file
 * under the root. Unlocked, it builds a range reader that Truncate or Stall may cut short or hold,
 * and a last wrapper paces the reader and adds what it reads to the request's record. Each record
 * is found by the index and clear count captured on arrival, so a record emptied by clearRequests
 * gains nothing. m_released wakes held readers on releaseStalls or on destruction.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "FileTree.h"
#include "RangeResponse.h"
#include "ServerSetup.h"

namespace {

constexpr size_t kThreads = 32;
// A rate-limited answer sends pieces of at most this size.
constexpr size_t kPacedPiece = 4096;

// Gives the port in host order for IPv4 or IPv6; any other family gives -1, which matches no
// request's port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// cpp-httplib keeps the socket of a request to itself; find it among the process's open
// descriptors by its two ports and shut it down, so that the client sees the connection
// end without an answer.
void closeConnection(const httplib::Request& request) {
    // If listing fails, ec takes the error and the loop sees no entries, so nothing is shut down.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // Names that are not numbers give 0, and getsockname or getpeername fail on descriptors
        // that are not connected sockets, so those are skipped.
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        // Every connection shares the local port, so the peer port is what tells this request's
        // connection apart; the listening socket has no peer.
        if (portOf(local) == request.local_port && portOf(peer) == request.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// Everything after the first '?', or empty; e.g. "/a?x=1?y" gives "x=1?y".
std::string queryOf(const std::string& target) {
    size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

}  // namespace

// Every path goes to answer; startOnLoopback is given m_thread and gives back the port.
TestServer::TestServer(std::string root) : m_root(std::move(root)) {
    ServerSetup::apply(m_server, kThreads);
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    m_port = ServerSetup::startOnLoopback(m_server, m_thread);
}

// m_stopping is set under the lock before the notify, so a held reader's wait predicate sees it
// and returns, and an endless body ends; stop and join can then finish.
TestServer::~TestServer() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_released.notify_all();
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string TestServer::address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

// Stored as a shared_ptr to const, so an answer already running keeps the bytes it took even if
// the path is set again.
void TestServer::setContent(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_contents[path] = std::make_shared<const std::string>(std::move(bytes));
}

void TestServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults[path] = fault;
}

void TestServer::clearFaults() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults.clear();
}

// A counter, not a flag: each held reader compares it with the value it saw on entry, so one call
// frees every current stall, and later stalls wait again.
void TestServer::releaseStalls() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_releases;
    }
    m_released.notify_all();
}

size_t TestServer::requestCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

size_t TestServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::count_if(m_requests.begin(), m_requests.end(),
                         [&](const Request& r) { return r.path == path; });
}

std::vector<uint64_t> TestServer::sentFor(const std::string& path) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<uint64_t> sent;
    for (const Request& r : m_requests) {
        if (r.path == path)
            sent.push_back(r.sent);
    }
    return sent;
}

std::vector<TestServer::Request> TestServer::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// Raising m_requestsCleared keeps answers still running from adding bytes to whatever record now
// sits at their old index.
void TestServer::clearRequests() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
    ++m_requestsCleared;
}

// Runs with m_lock held. A severalRangesOnly fault passes over requests whose Range has no comma.
// times counts down: at 1 the fault applies once and is erased; -1 or 0 never reach zero by this
// step, so the fault stays.
bool TestServer::takeFault(const httplib::Request& request, Fault& fault) {
    auto it = m_faults.find(request.path);
    if (it == m_faults.end())
        return false;
    if (it->second.severalRangesOnly &&
        request.get_header_value("Range").find(',') == std::string::npos)
        return false;
    fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0)
        m_faults.erase(it);
    return true;
}

void TestServer::setDelay(std::chrono::microseconds delay) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_delay = delay;
}

void TestServer::setRate(uint64_t bytesPerSecond) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_rate = bytesPerSecond;
}

void TestServer::waitWhileStalled() {
    std::unique_lock<std::mutex> guard(m_lock);
    uint64_t releases = m_releases;
    // Wakes when releaseStalls has run since entry or the server is stopping.
    m_released.wait(guard, [&] { return m_stopping || m_releases != releases; });
}

void TestServer::sendEndless(httplib::Response& response, size_t index, uint64_t cleared) {
    response.set_chunked_content_provider(
        "text/xml", [this, index, cleared](size_t, httplib::DataSink& sink) {
            // Built once for all calls: the line repeated until the text reaches at least 65536
            // bytes.
            static const std::string piece = [] {
                std::string text;
                while (text.size() < 65536) text += "<file path=\"data\\more.pak\"/>\r\n";
                return text;
            }();
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Returning false ends the body once the server is stopping.
                if (m_stopping)
                    return false;
                if (m_requestsCleared == cleared && index < m_requests.size())
                    m_requests[index].sent += piece.size();
            }
            return sink.write(piece.data(), piece.size());
        });
}

void TestServer::answer(const httplib::Request& request, httplib::Response& response) {
    Fault fault;
    bool faulty = false;
    std::shared_ptr<const std::string> content;
    std::chrono::microseconds delay{0};
    uint64_t rate = 0;
    size_t index = 0;
    uint64_t cleared = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The index this request's record gets, used later to add its sent bytes.
        index = m_requests.size();
        cleared = m_requestsCleared;
        m_requests.push_back(
            {request.path, queryOf(request.target), request.get_header_value("Range")});
        faulty = takeFault(request, fault);
        if (auto it = m_contents.find(request.path); it != m_contents.end())
            content = it->second;
        delay = m_delay;
        rate = m_rate;
    }
    // The delay comes before any answer, faulty ones too.
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (faulty && fault.kind == Fault::Kind::Status) {
        response.status = fault.status;
        response.set_content("fault\n", "text/plain");
        return;
    }
    if (faulty && fault.kind == Fault::Kind::Redirect) {
        response.status = fault.status;
        response.set_header("Location", fault.location);
        return;
    }
    if (faulty && fault.kind == Fault::Kind::Close) {
        // No response is filled in; the socket is shut down under cpp-httplib.
        closeConnection(request);
        return;
    }
    if (faulty && fault.kind == Fault::Kind::Endless) {
        sendEndless(response, index, cleared);
        return;
    }

    uint64_t size = 0;
    RangeResponse::Reader reader;
    if (content) {
        size = content->size();
        reader = [content](uint64_t offset, char* out, size_t want) {
            // Clamps want to what remains after offset; e.g. 10 bytes, offset 8 and want 4 give 2.
            size_t n = static_cast<size_t>(std::min<uint64_t>(want, content->size() - offset));
            std::copy_n(content->data() + offset, n, out);
            return n;
        };
    } else if (std::string file = FileTree(m_root).resolve(request.path); !file.empty()) {
        reader = RangeResponse::openFile(file, size);
    }
    if (!reader) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
    }

    std::vector<RangeResponse::Span> parts = RangeResponse::selectParts(request, size);
    // Whatever Range asked for, one 200 part covers the whole size.
    if (faulty && fault.kind == Fault::Kind::IgnoreRange)
        parts = {{200, 0, size}};
    if (faulty && fault.kind == Fault::Kind::FirstRangeOnly)
        parts.resize(1);
    if (faulty && fault.kind == Fault::Kind::ReverseParts)
        std::reverse(parts.begin(), parts.end());
    for (RangeResponse::Span& span : parts) {
        // Only 206 parts that end before the last byte move, so a moved part stays inside the
        // file; e.g. size 100, first 10 and count 20 become first 11.
        if (faulty && fault.kind == Fault::Kind::ShiftRange && span.status == 206 &&
            span.first + span.count < size)
            span.first += 1;
    }
    if (faulty && (fault.kind == Fault::Kind::Truncate || fault.kind == Fault::Kind::Stall)) {
        // Shared so that every copy of the reader counts against one total.
        auto sent = std::make_shared<uint64_t>(0);
        bool stall = fault.kind == Fault::Kind::Stall;
        reader = [this, reader, sent, stall, limit = fault.afterBytes](uint64_t offset, char* out,
                                                                       size_t want) -> size_t {
            // The bytes still allowed; e.g. afterBytes 100 with 96 sent leaves 4, and want is cut
            // to that.
            uint64_t left = limit - std::min(limit, *sent);
            if (left == 0) {
                // A stall holds this worker here before returning 0, just as a truncate returns 0
                // at once.
                if (stall)
                    waitWhileStalled();
                return 0;
            }
            size_t got = reader(offset, out, static_cast<size_t>(std::min<uint64_t>(want, left)));
            *sent += got;
            return got;
        };
    }
    // Paced and counted: the pause comes before a piece is read, so a piece counted as sent
    // goes to the connection right after.
    reader = [this, reader, rate, index, cleared](uint64_t offset, char* out,
                                                  size_t want) -> size_t {
        if (rate > 0) {
            want = std::min(want, kPacedPiece);
            // Sleeps for the piece's share of a second before reading; e.g. 4096 bytes at 8192
            // bytes per second sleeps 500000 µs.
            std::this_thread::sleep_for(std::chrono::microseconds(want * 1000000 / rate));
        }
        size_t got = reader(offset, out, want);
        // Counts only what the inner reader actually gave, which may be less than want or 0.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_requestsCleared == cleared && index < m_requests.size())
            m_requests[index].sent += got;
        return got;
    };
    RangeResponse::sendParts(response, parts, size, std::move(reader));
}
