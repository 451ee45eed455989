#pragma once

#include <string>

namespace platform {

// The kinds of system failure that callers tell apart. Each system maps its own error
// codes onto these once, at the edge (see toSysError in the system's implementation).
enum class ErrorKind {
    None,
    NotFound,
    TooManyOpenFiles,
    BadHandle,
    AccessDenied,
    SharingViolation,
    DiskFull,
    FileTooLarge,  // beyond the largest file the system or a limit on the process allows
    Other,
};

struct SysError {
    ErrorKind kind = ErrorKind::None;
    int code = 0;  // the system's own code (errno on POSIX), for log lines
};

// The system's own words for a failure ("No space left on device"), UTF-8.
std::string describe(const SysError& err);

}  // namespace platform
