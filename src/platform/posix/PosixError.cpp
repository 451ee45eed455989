#include "platform/posix/PosixError.h"

#include <cerrno>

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
        case EISDIR:
        case ETXTBSY:
            out.kind = ErrorKind::AccessDenied;
            break;
        case EAGAIN:
        case EBUSY:
            out.kind = ErrorKind::SharingViolation;
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            out.kind = ErrorKind::DiskFull;
            break;
        default:
            out.kind = ErrorKind::Other;
            break;
    }
    return out;
}

void setError(SysError* err, int e) {
    if (err)
        *err = toSysError(e);
}

}  // namespace platform
