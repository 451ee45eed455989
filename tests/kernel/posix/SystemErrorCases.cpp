/*
 * Lists POSIX errno values with the Status kind each must map to and words its message must
 * contain; both quota and no-space map to DiskFull, while permission errors are plain IOError.
 */
#include "SystemErrorCases.h"

#include <cerrno>

#include "platform/posix/PosixError.h"

std::vector<SystemErrorCase> systemErrorCases() {
    using platform::toSysError;
    return {
        {toSysError(ENOSPC), Status::Kind::DiskFull, u"No space left on device"},
        {toSysError(EDQUOT), Status::Kind::DiskFull, u"quota"},
        {toSysError(EFBIG), Status::Kind::IOError, u"File too large"},
        {toSysError(ENOENT), Status::Kind::NotFound, u"No such file"},
        {toSysError(EACCES), Status::Kind::IOError, u"Permission denied"},
        {toSysError(EIO), Status::Kind::IOError, u"Input/output error"},
    };
}
