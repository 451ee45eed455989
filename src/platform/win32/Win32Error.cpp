/*
 * Turns Windows error codes into the program's SysError, keeping the raw code and sorting it into
 * a kind callers act on. It also renders a code as text from the system's message table. setError
 * and setLastError are the null-tolerant entry points used after a failed call.
 */
#include "platform/win32/Win32Error.h"

#include <windows.h>

#include "platform/win32/Win32Text.h"

namespace platform {

SysError toSysError(unsigned long code) {
    SysError out;
    // The raw code is kept beside the kind so describe can still produce the system's own message.
    out.code = static_cast<int>(code);
    switch (code) {
        case ERROR_SUCCESS:
            out.kind = ErrorKind::None;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_DIRECTORY:
            out.kind = ErrorKind::NotFound;
            break;
        case ERROR_TOO_MANY_OPEN_FILES:
            out.kind = ErrorKind::TooManyOpenFiles;
            break;
        case ERROR_INVALID_HANDLE:
            out.kind = ErrorKind::BadHandle;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
            out.kind = ErrorKind::AccessDenied;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            out.kind = ErrorKind::SharingViolation;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            out.kind = ErrorKind::DiskFull;
            break;
        case ERROR_FILE_TOO_LARGE:
            out.kind = ErrorKind::FileTooLarge;
            break;
        default:
            // Any unlisted code lands in Other, while its number stays in code.
            out.kind = ErrorKind::Other;
            break;
    }
    return out;
}

void setError(SysError* err, unsigned long code) {
    if (err)
        *err = toSysError(code);
}

void setLastError(SysError* err) {
    // GetLastError must be read before another system call overwrites it, so this belongs right
    // after the failing call.
    setError(err, ::GetLastError());
}

std::string describe(const SysError& err) {
    wchar_t* text = nullptr;
    DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(err.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || !text)
        return "error " + std::to_string(err.code);
    std::wstring wide(text, n);
    ::LocalFree(text);
    // The system ends its messages with a line break.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    return narrow(wide);
}

}  // namespace platform
