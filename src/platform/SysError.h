#pragma once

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
    Other,
};

struct SysError {
    ErrorKind kind = ErrorKind::None;
    int code = 0;  // the system's own code (errno on POSIX), for log lines
};

}  // namespace platform
