// patchserver: serves a patch folder to launchers over HTTP.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>

#include "PatchServer.h"
#include "ToolCommandLine.h"
#include "ZoneStates.h"

namespace {

// Splits at the last colon so a bracketed IPv6 address keeps its inner colons, e.g. "[::1]:8080"
// gives host "::1" and port 8080; a colon at position 0 is rejected because it leaves the host
// empty.
bool splitListen(const std::string& listen, std::string& host, int& port) {
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = listen.substr(0, colon);
    // The size check leaves a bare "[]" as it stands instead of turning it into an empty host.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::string digits = listen.substr(colon + 1);
    // At most five digits keeps std::stoi from overflowing; the range test below still rejects
    // values such as "0" or "99999".
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port > 0 && port <= 65535;
}

// Returns the status it is given, so main can print and exit in one return statement.
int fail(const std::string& message, int status) {
    std::cerr << "patchserver: " << message << std::endl;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Serves a patch folder to launchers over HTTP/1.1 with keep-alive and byte ranges\n"
        "(query strings are ignored), and answers the zone-state query\n"
        "GET /getzonestate?zone=3,7,12. One line per request goes to standard output.\n"
        "Meant for the demo and for development: production serves the same folder with\n"
        "nginx or a CDN.",
        "patchserver"};
    std::string root;
    std::string listen = "127.0.0.1:18080";
    std::string zoneStatesFile;
    app.add_option("--root", root, "the patch folder to serve")->required();
    app.add_option("--listen", listen, "address and port to listen on")->capture_default_str();
    app.add_option("--zone-states", zoneStatesFile,
                   "JSON file in the zone-state reply format, read again for every query;\n"
                   "without it every zone is in state 1");
    ToolCommandLine::addVersion(app, __DATE__, __TIME__);
    // Anything other than kGoOn is already the exit status to return.
    if (int parsed = ToolCommandLine::parse(app, argc, argv); parsed != ToolCommandLine::kGoOn)
        return parsed;

    std::error_code ec;
    // The error_code overload reports an unreadable path as false instead of throwing.
    if (!std::filesystem::is_directory(root, ec))
        return fail("the root folder " + root + " does not exist", ToolCommandLine::kUsage);
    std::string host;
    int port = 0;
    if (!splitListen(listen, host, port))
        return fail("--listen wants HOST:PORT, not " + listen, ToolCommandLine::kUsage);
    std::string error;
    // The file is parsed once here only so that a bad file stops startup with a usage status; the
    // parsed states are thrown away, and only the path is passed on to the server.
    if (!zoneStatesFile.empty() && !ZoneStates().load(zoneStatesFile, error))
        return fail(error, ToolCommandLine::kUsage);

    PatchServer server(root, zoneStatesFile, std::cout);
    if (!server.bind(host, port, error))
        return fail(error, 1);
    std::cout << "patchserver: serving " << root << " on http://" << listen << "/" << std::endl;
    return server.run() ? 0 : fail("the server stopped with an error", 1);
}
