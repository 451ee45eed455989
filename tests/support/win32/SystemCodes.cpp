/*
 * Gives the test failure codes as Win32 error numbers; systemError widens a code to the unsigned
 * long that the Win32 conversion takes.
 */
#include "SystemCodes.h"

#include <windows.h>

#include "platform/win32/Win32Error.h"

namespace systemcodes {
const int kDiskFull = ERROR_DISK_FULL;
const int kIoError = ERROR_IO_DEVICE;
const int kAccessDenied = ERROR_ACCESS_DENIED;
}  // namespace systemcodes

platform::SysError systemError(int code) {
    return platform::toSysError(static_cast<unsigned long>(code));
}
