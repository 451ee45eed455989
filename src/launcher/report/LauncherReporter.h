#pragma once

#include "launcher/report/Reporter.h"

// The launcher's reporter: sends a text to a statistics endpoint over HTTP.
class LauncherReporter : public Reporter {
public:
    // A transfer that has not ended after this long fails (libcurl's code 28), so that an
    // endpoint that stops answering cannot hold the calling thread for good.
    static constexpr long kTimeoutSeconds = 60;

    using Reporter::Reporter;

    // GET: address + "?" + parameters (or the address alone for empty parameters), with
    // what would break the address percent-encoded. POST: the parameters re-encoded as
    // code page 936 (kEncodingAnsi) or kept as UTF-8 (kEncodingUtf8), escaped as one form
    // value and sent as the body; any other encoding sends an empty body. parameters are
    // UTF-8. The answer's body is discarded. Blocks until the transfer ends; returns
    // libcurl's code (0 for success, whatever the HTTP status). Any thread may call.
    int Send(const std::string& address, const std::string& parameters, int method,
             int encoding) override;
};
