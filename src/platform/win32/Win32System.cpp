/*
 * Answers questions about the running process on Windows: its executable path, thread id,
 * environment, working directory, consoles and debugger. UTF-8 strings are widened before each
 * wide Win32 call, and results are narrowed back. system() returns one function-local instance.
 */
#include <windows.h>

#include "platform/System.h"
#include "platform/win32/Win32Text.h"

namespace platform {
namespace {

// GetConsoleMode succeeds only on a console handle, so a stdin or stdout redirected to a file or
// pipe does not count as a terminal.
bool isConsole(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

class Win32System final : public System {
public:
    std::string executablePath() override {
        // Paths may be longer than MAX_PATH; grow until the name fits.
        std::wstring buf(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
            if (n == 0)
                return {};
            // A result equal to the buffer size means the name was cut short. The buffer doubles
            // from MAX_PATH through 260, 520 and so on up to 33280; if that size still truncates,
            // the size check returns an empty string.
            if (n < buf.size()) {
                buf.resize(n);
                return narrow(buf);
            }
            if (buf.size() >= 32768)
                return {};
            buf.resize(buf.size() * 2);
        }
    }

    std::uint64_t currentThreadId() override { return ::GetCurrentThreadId(); }

    bool environment(const std::string& name, std::string& value) override {
        std::wstring wname = widen(name);
        // The first call asks for the length including the terminating null. Zero means the
        // variable is absent or the call failed.
        DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
        if (n == 0)
            return false;
        std::wstring buf(n, L'\0');
        DWORD got = ::GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
        // A second result not below n means the value grew between the two calls. That case is
        // reported as absent rather than retried.
        if (got >= n)
            return false;
        buf.resize(got);
        value = narrow(buf);
        return true;
    }

    bool setEnvironment(const std::string& name, const std::string& value) override {
        return ::SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str()) != 0;
    }

    bool setCurrentDirectory(const std::string& path) override {
        return ::SetCurrentDirectoryW(widen(path).c_str()) != 0;
    }

    bool stdinIsTerminal() override { return isConsole(STD_INPUT_HANDLE); }
    bool stdoutIsTerminal() override { return isConsole(STD_OUTPUT_HANDLE); }
    bool waitForInput(int timeoutMs) override {
        return ::WaitForSingleObject(::GetStdHandle(STD_INPUT_HANDLE),
                                     static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
    }
    bool debuggerAttached() override { return ::IsDebuggerPresent() != 0; }
    // The browser's sandbox runs for administrators too.
    bool superuser() override { return false; }
    void debugOutput(const std::string& utf8) override {
        ::OutputDebugStringW(widen(utf8).c_str());
    }
    // Windows has no limit on file size that ends a process; a write past the disk's
    // capacity fails with its error.
    void failWritesBeyondFileSizeLimit() override {}
};

}  // namespace

System& system() {
    static Win32System instance;
    return instance;
}

}  // namespace platform
