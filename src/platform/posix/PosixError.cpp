/*
 * Maps errno values to the ErrorKind callers test, keeps the raw code for log lines, and turns a
 * code into the system's text.
 */
#include "platform/posix/PosixError.h"

#include <cerrno>
#include <cstring>

namespace platform {

SysError toSysError(int e) {
    SysError out;
    out.code = e;
    switch (e) {
        case 0:
            out.kind = ErrorKind::None;
            break;
        case ENOENT:
        case ENOTDIR:
            out.kind = ErrorKind::NotFound;
            break;
        case EMFILE:
        case ENFILE:
            out.kind = ErrorKind::TooManyOpenFiles;
            break;
        case EBADF:
            out.kind = ErrorKind::BadHandle;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        // Opening a directory for writing, or writing a program that is running, counts as access
        // denied, like a missing permission.
        case EISDIR:
        case ETXTBSY:
            out.kind = ErrorKind::AccessDenied;
            break;
        // PosixFiles reports a lock held by another opener as EAGAIN, so such a lock lands here.
        case EAGAIN:
        case EBUSY:
            out.kind = ErrorKind::SharingViolation;
            break;
        case ENOSPC:
        case EDQUOT:
            out.kind = ErrorKind::DiskFull;
            break;
        case EFBIG:
            out.kind = ErrorKind::FileTooLarge;
            break;
        default:
            out.kind = ErrorKind::Other;
            break;
    }
    return out;
}

std::string describe(const SysError& err) {
    char buf[256];
    // The GNU strerror_r returns its text, which need not be in buf.
    const char* text = ::strerror_r(err.code, buf, sizeof buf);
    return text ? text : "error " + std::to_string(err.code);
}

// Does nothing when err is null, so callers may pass null when they do not need the error.
void setError(SysError* err, int e) {
    if (err)
        *err = toSysError(e);
}

}  // namespace platform
