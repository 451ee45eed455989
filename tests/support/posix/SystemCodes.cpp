/*
 * Gives the test failure codes as errno values and turns a code into a SysError with the
 * platform's errno conversion.
 */
#include "SystemCodes.h"

#include <cerrno>

#include "platform/posix/PosixError.h"

namespace systemcodes {
const int kDiskFull = ENOSPC;
const int kIoError = EIO;
const int kAccessDenied = EACCES;
}  // namespace systemcodes

platform::SysError systemError(int code) {
    return platform::toSysError(code);
}
