/*
 * Wires a cpp-httplib server to one patch folder and one optional zone-state file. The constructor
 * applies the shared ServerSetup, replaces the socket options, registers the zone-state route
 * ahead of the catch-all file route, and installs a logger for each request. bind must succeed
 * before run, which blocks until stop is called from another thread. Handlers run on the pool's
 * threads; the log stream is the only mutable state they share, so its writes are serialised by
 * m_logLock.
 */
#include "PatchServer.h"

#include "RangeResponse.h"
#include "ServerSetup.h"
#include "ZoneStates.h"

PatchServer::PatchServer(std::string root, std::string zoneStatesFile, std::ostream& log)
    : m_tree(std::move(root)), m_zoneStatesFile(std::move(zoneStatesFile)), m_log(log) {
    // Applied first, so the thread pool, keep-alive limit and range takeover are in place before
    // any route exists.
    ServerSetup::apply(m_server, kThreads);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second server take a
    // port that is in use; only the restart after TIME_WAIT is wanted.
    m_server.set_socket_options([](socket_t socket) {
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    });
    // cpp-httplib tries Get handlers in the order they were registered, so this route has to come
    // before ".*", which would otherwise answer it.
    m_server.Get("/getzonestate",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     answerZoneStates(request, response);
                 });
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answerFile(request, response);
    });
    m_server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        logRequest(request, response);
    });
}

bool PatchServer::bind(const std::string& host, int port, std::string& error) {
    if (!m_server.bind_to_port(host, port)) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (is the port in use?)";
        return false;
    }
    return true;
}

bool PatchServer::run() {
    return m_server.listen_after_bind();
}

void PatchServer::stop() {
    m_server.stop();
}

void PatchServer::answerZoneStates(const httplib::Request& request, httplib::Response& response) {
    ZoneStates states;
    std::string error;
    // With no file configured, states stays empty and reply gives every zone state 1. A load
    // failure returns its one-line reason as a 500.
    if (!m_zoneStatesFile.empty() && !states.load(m_zoneStatesFile, error)) {
        response.status = 500;
        response.set_content(error + "\n", "text/plain");
        return;
    }
    std::string json;
    // A missing zone parameter reads as an empty string, which gives an empty list and 200; a
    // piece that is not an integer gives 400.
    if (!states.reply(request.get_param_value("zone"), json)) {
        response.status = 400;
        response.set_content("bad zone list\n", "text/plain");
        return;
    }
    response.set_content(json, "application/json");
}

void PatchServer::answerFile(const httplib::Request& request, httplib::Response& response) {
    std::string file = m_tree.resolve(request.path);
    // Both a path that resolves to nothing and a file that cannot be opened get the same 404;
    // sendFile only runs for a resolved path.
    if (file.empty() || !RangeResponse::sendFile(request, response, file)) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
    }
}

void PatchServer::logRequest(const httplib::Request& request, const httplib::Response& response) {
    // target keeps the query string, so the log shows the request exactly as the client sent it.
    std::string line = request.remote_addr + " \"" + request.method + " " + request.target + "\" " +
                       std::to_string(response.status);
    if (response.has_header("Content-Length"))
        line += " " + response.get_header_value("Content-Length");
    if (request.has_header("Range"))
        line += " range " + request.get_header_value("Range");
    // The line is built before the lock is taken, so the lock covers only the stream write that
    // threads would otherwise interleave.
    std::lock_guard<std::mutex> guard(m_logLock);
    m_log << line << std::endl;
}
