#include "SystemErrorCases.h"

#include <windows.h>

#include "platform/win32/Win32Error.h"

// The words are those that Windows and Wine both use in their messages.
std::vector<SystemErrorCase> systemErrorCases() {
    using platform::toSysError;
    return {
        {toSysError(ERROR_DISK_FULL), Status::Kind::DiskFull, u"disk"},
        {toSysError(ERROR_HANDLE_DISK_FULL), Status::Kind::DiskFull, u"disk"},
        {toSysError(ERROR_FILE_NOT_FOUND), Status::Kind::NotFound, u"file"},
        {toSysError(ERROR_PATH_NOT_FOUND), Status::Kind::NotFound, u"path"},
        {toSysError(ERROR_ACCESS_DENIED), Status::Kind::IOError, u"access"},
    };
}
