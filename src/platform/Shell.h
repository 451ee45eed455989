#pragma once

#include <string>

namespace platform {

// Hands documents to the programs the user chose for them.
class Shell {
public:
    virtual ~Shell() = default;
    // Opens a web address in the user's default browser and returns without waiting for
    // it. The browser inherits none of the program's descriptors and starts with default
    // signal handling. False when no opener could be started, or for an empty address or
    // one that starts with "-" (errorCode, when not null, receives the system's code).
    virtual bool openInBrowser(const std::string& utf8Address, int* errorCode) = 0;
};

Shell& shell();

}  // namespace platform
