/*
 * Wraps a handle from the platform file layer as a Stream. After each failing call it records a
 * State, the system error and whether that error was a sharing refusal. open maps the mode to
 * access and disposition, making parent folders for the modes that write. read, write and size
 * then check the state, while seek and tell only check that a handle is open. status turns the
 * recorded failure into a Status naming the file.
 */
#include "kernel/WinStream.h"

#include "kernel/FileSystem.h"

using platform::Access;
using platform::Disposition;
using platform::ErrorKind;
using platform::files;
using platform::SysError;

WinStream::~WinStream() {
    if (isOpen())
        close();
}

// Every kind not listed, including any unrecognised one, falls to kOtherError.
uint32_t WinStream::stateFor(const SysError& err) {
    switch (err.kind) {
        case ErrorKind::NotFound:
        case ErrorKind::TooManyOpenFiles:
        case ErrorKind::BadHandle:
        case ErrorKind::AccessDenied:
        case ErrorKind::SharingViolation:
        case ErrorKind::DiskFull:
        case ErrorKind::FileTooLarge:
            return kSystemError;
        default:
            return kOtherError;
    }
}

void WinStream::fail(const SysError& err) {
    m_state = stateFor(err);
    m_error = err;
    m_sharingViolation = err.kind == ErrorKind::SharingViolation;
}

bool WinStream::open(const String& path, uint32_t mode) {
    if (isOpen())
        close();
    m_name = path;
    Access access = Access::Read;
    Disposition disposition = Disposition::OpenExisting;
    switch (mode) {
        case kRead:
            break;
        case kWrite:
            access = Access::Write;
            disposition = Disposition::CreateAlways;
            break;
        case kReadWrite:
            access = Access::ReadWrite;
            disposition = Disposition::OpenAlways;
            break;
        case kAppend:
            access = Access::Write;
            disposition = Disposition::OpenAlways;
            break;
        default:
            m_state = kOtherError;
            return false;
    }
    // A folder that cannot be made is the cause to tell, not the missing folder it leaves.
    SysError folderErr;
    // Folders are made only for the writing modes. If making them fails but the open still
    // succeeds, the folder error is dropped and the stream is kOk.
    bool foldersMade = mode == kRead || makeDirs(path, false, &folderErr);
    SysError err;
    m_handle = files().open(path.toUtf8(), access, disposition, &err);
    if (m_handle == platform::kInvalidFile) {
        fail(foldersMade ? err : folderErr);
        debugOutput(String::format(u"=== OpenFile Failed! %s, code %d\n", path, err.code));
        return false;
    }
    m_state = kOk;
    m_error = SysError();
    return true;
}

bool WinStream::close() {
    if (!isOpen()) {
        m_state = kClosed;
        return true;
    }
    SysError err;
    bool ok = files().close(m_handle, &err);
    // The handle is given up even when the system close fails, so isOpen is false afterwards
    // either way.
    m_handle = platform::kInvalidFile;
    if (ok) {
        m_state = kClosed;
    } else {
        fail(err);
    }
    return ok;
}

bool WinStream::flush() {
    if (!isOpen())
        return false;
    SysError err;
    if (!files().flush(m_handle, &err)) {
        fail(err);
        return false;
    }
    return true;
}

bool WinStream::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    // Only kOk reads. After a short read the state stays kShortRead, which write and size still
    // accept. read refuses until a later open succeeds.
    if (m_state != kOk || size == 0)
        return false;
    uint32_t n = 0;
    SysError err;
    if (!files().read(m_handle, buf, size, &n, &err)) {
        if (got)
            *got = n;
        fail(err);
        return false;
    }
    if (got)
        *got = n;
    // A successful system read that returns fewer bytes than asked, as at end of file, counts as a
    // failure here, and *got tells how many bytes arrived.
    if (n < size) {
        m_state = kShortRead;
        return false;
    }
    return true;
}

bool WinStream::write(const void* buf, uint32_t size) {
    if ((m_state != kOk && m_state != kShortRead) || size == 0)
        return false;
    SysError err;
    if (!files().write(m_handle, buf, size, &err)) {
        fail(err);
        return false;
    }
    return true;
}

bool WinStream::seek(uint64_t pos) {
    if (!isOpen())
        return false;
    SysError err;
    if (!files().seek(m_handle, pos, &err)) {
        fail(err);
        return false;
    }
    return true;
}

uint64_t WinStream::tell() {
    return isOpen() ? files().tell(m_handle) : 0;
}

uint64_t WinStream::size() {
    if (m_state != kOk && m_state != kShortRead)
        return 0;
    uint64_t out = 0;
    SysError err;
    if (!files().size(m_handle, &out, &err)) {
        fail(err);
        return 0;
    }
    return out;
}

Status WinStream::status() const {
    // A recorded system error wins over a short read. A short read of file x gives "\"x\" ended
    // early".
    if (m_error.kind != ErrorKind::None)
        return Status::fromSystem(m_error, u"\"" + m_name + u"\"");
    if (m_state == kShortRead)
        return Status::IOError(u"\"" + m_name + u"\" ended early");
    return Status::OK();
}

void* WinStream::getHandle() {
    return isOpen() ? reinterpret_cast<void*>(m_handle) : nullptr;
}
