#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The running program and its threads.
class System {
public:
    virtual ~System() = default;
    // Full path of the program's own file, in the program's path form ("\" separators
    // on every system), UTF-8.
    virtual std::string executablePath() = 0;
    // The system's identifier of the calling thread.
    virtual std::uint64_t currentThreadId() = 0;
    // An environment variable; false when it is not set.
    virtual bool environment(const std::string& name, std::string& value) = 0;
    virtual bool setEnvironment(const std::string& name, const std::string& value) = 0;
    // Makes path (program form) the working directory.
    virtual bool setCurrentDirectory(const std::string& path) = 0;
    // Whether standard input / standard output is a terminal a person reads and types at.
    virtual bool stdinIsTerminal() = 0;
    virtual bool stdoutIsTerminal() = 0;
    // Waits at most timeoutMs for standard input to have something to read (typed input or
    // its end); false when nothing came, so that a question can be left for other events.
    virtual bool waitForInput(int timeoutMs) = 0;
    // Whether a debugger is attached to this process.
    virtual bool debuggerAttached() = 0;
    // Whether the process runs with the superuser's rights (POSIX root), under which the
    // news browser's sandbox refuses to start.
    virtual bool superuser() = 0;
    // Text for a debugger. POSIX has no debugger channel: the text goes to standard error,
    // and only when VELKA2_DEBUG_OUTPUT is set.
    virtual void debugOutput(const std::string& utf8) = 0;
    // Makes a write beyond a limit on file size fail with its error instead of ending the
    // process, so that a tool can say what happened and remove what it left half written.
    virtual void failWritesBeyondFileSizeLimit() = 0;
};

System& system();

}  // namespace platform
