#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server for tests, in the test's own process, on 127.0.0.1 at a free port.
// Serves a folder (and bytes set per path) with byte ranges like the patch server (several
// ranges in one multipart answer),
// ignoring query strings, counts requests, and can be told per path to misbehave.
//
//     TestServer server(dir.path());
//     server.setFault("/game/a.pak", TestServer::Fault::truncate(100, 1));
//     downloader.Connect(server.address() + "/game", 80);
//
// Paths are request paths as the server sees them: decoded, with a leading "/", without
// the query. Every member may be called from any thread while the server runs.
class TestServer {
public:
    struct Fault {
        enum class Kind {
            Status,          // answer `status` with a short text body
            Close,           // close the connection without answering
            Truncate,        // send `afterBytes` bytes of the body, then close the connection
            Stall,           // send `afterBytes` bytes of the body, then send nothing until
                             // releaseStalls or the server's end, then close the connection
            IgnoreRange,     // answer 200 with the whole file whatever Range asks for
            ShiftRange,      // answer 206 with each range one byte after the one asked for
            FirstRangeOnly,  // answer a request for several ranges with its first alone
            ReverseParts,    // send the parts of a multipart answer last first
            Redirect,        // answer 302 with `location` as the Location header
            Endless,         // answer 200 with a body that never ends, until the client
                             // leaves or the server stops
        };
        Kind kind = Kind::Status;
        int status = 500;
        uint64_t afterBytes = 0;
        int times = -1;  // the requests it applies to before it is gone; -1 for all
        std::string location;
        // Applies only to requests for several ranges; others pass untouched.
        bool severalRangesOnly = false;

        Fault onSeveralRanges() const {
            Fault f = *this;
            f.severalRangesOnly = true;
            return f;
        }

        static Fault answer(int status, int times = -1) {
            return {Kind::Status, status, 0, times, {}};
        }
        static Fault close(int times = -1) { return {Kind::Close, 0, 0, times, {}}; }
        static Fault truncate(uint64_t after, int times = -1) {
            return {Kind::Truncate, 0, after, times, {}};
        }
        static Fault stall(uint64_t after, int times = -1) {
            return {Kind::Stall, 0, after, times, {}};
        }
        static Fault ignoreRange(int times = -1) { return {Kind::IgnoreRange, 0, 0, times, {}}; }
        static Fault shiftRange(int times = -1) { return {Kind::ShiftRange, 0, 0, times, {}}; }
        static Fault redirect(std::string location, int times = -1) {
            return {Kind::Redirect, 302, 0, times, std::move(location)};
        }
        static Fault endless(int times = -1) { return {Kind::Endless, 200, 0, times, {}}; }
        static Fault firstRangeOnly(int times = -1) {
            return {Kind::FirstRangeOnly, 0, 0, times, {}};
        }
        static Fault reverseParts(int times = -1) { return {Kind::ReverseParts, 0, 0, times, {}}; }
    };

    // What an answer may have handed to the connection beyond what the client read: the
    // socket buffers on loopback (receive buffers grow up to 32 MiB by default on Linux).
    static constexpr uint64_t kBufferedSlack = 40u << 20;

    // One request as it arrived.
    struct Request {
        std::string path;
        std::string query;  // without the "?"
        std::string range;  // the Range header, empty without one
        uint64_t sent = 0;  // bytes of the file (or content) handed to the connection so far
    };

    // root: the folder to serve; empty to serve only what setContent gives.
    explicit TestServer(std::string root = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>": a base address that names its port.
    std::string address() const;

    // Serves bytes at path, in place of a file of the folder.
    void setContent(const std::string& path, std::string bytes);
    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    // Ends every stalled answer.
    void releaseStalls();
    // Every answer waits this long before it starts, as over a slow line.
    void setDelay(std::chrono::microseconds delay);
    // Every answer's body then flows at most this fast (0: as fast as it can), in small
    // pieces, as over a narrow line.
    void setRate(uint64_t bytesPerSecond);

    size_t requestCount() const;
    size_t requestCount(const std::string& path) const;
    // Bytes handed to the connection so far, for each request of path.
    std::vector<uint64_t> sentFor(const std::string& path) const;
    std::vector<Request> requests() const;
    void clearRequests();

private:
    void answer(const httplib::Request& request, httplib::Response& response);
    bool takeFault(const httplib::Request& request, Fault& fault);
    // The Endless fault's answer; counts what it sends for request `index`.
    void sendEndless(httplib::Response& response, size_t index, uint64_t cleared);
    // Holds a stalled answer until releaseStalls or the server's end.
    void waitWhileStalled();

    std::string m_root;
    httplib::Server m_server;
    uint16_t m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_released;
    uint64_t m_releases = 0;
    bool m_stopping = false;
    std::map<std::string, std::shared_ptr<const std::string>> m_contents;
    std::map<std::string, Fault> m_faults;
    std::vector<Request> m_requests;
    uint64_t m_requestsCleared = 0;  // how often m_requests was emptied
    std::chrono::microseconds m_delay{0};
    uint64_t m_rate = 0;
};
