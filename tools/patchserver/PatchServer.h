#pragma once

#include <httplib.h>

#include <mutex>
#include <ostream>
#include <string>

#include "FileTree.h"

// The patch server: serves a patch folder over HTTP/1.1 with keep-alive and byte ranges
// (query strings are ignored), and answers the zone-state query
// "GET /getzonestate?zone=3,7,12". Writes one line per request to the log stream.
// For the demo and for development; production serves the same tree with nginx or a CDN.
class PatchServer {
public:
    static constexpr size_t kThreads = 64;

    // zoneStatesFile: read again for every zone-state query, so that an operator can
    // change states while the server runs; empty for state 1 everywhere.
    PatchServer(std::string root, std::string zoneStatesFile, std::ostream& log);

    // Binds the listening socket; false with a one-line reason.
    bool bind(const std::string& host, int port, std::string& error);
    // Serves until stop; false when the server failed.
    bool run();
    // Ends run from any thread.
    void stop();

private:
    void answerZoneStates(const httplib::Request& request, httplib::Response& response);
    void answerFile(const httplib::Request& request, httplib::Response& response);
    void logRequest(const httplib::Request& request, const httplib::Response& response);

    FileTree m_tree;
    std::string m_zoneStatesFile;
    std::ostream& m_log;
    std::mutex m_logLock;
    httplib::Server m_server;
};
