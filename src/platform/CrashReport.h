#pragma once

#include <string>

namespace platform {

// A report written when the program dies of a fault. Windows writes a minidump; POSIX,
// which has no such format, writes a text report of the signal, the faulting address and
// the call stack.
class CrashReport {
public:
    virtual ~CrashReport() = default;
    // Installs the handler; call once, early, from the main thread. The report goes to
    // `reportPath` (program form), fixed here because nothing may be computed once the
    // program has crashed; a report from an earlier crash is deleted before the new one is
    // written. The handler then hands the fault on to the handler installed before it, or
    // to the system's default action. False when the handler could not be installed.
    virtual bool install(const std::string& reportPath) = 0;
};

CrashReport& crashReport();

}  // namespace platform
