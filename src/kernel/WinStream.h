#pragma once

#include "kernel/Status.h"
#include "kernel/Stream.h"
#include "platform/Files.h"

// A file through the operating system. The state says why the last operation failed.
class WinStream : public Stream, public tessel::saferefcounter<WinStream> {
public:
    enum State : uint32_t {
        kOk = 0,
        kSystemError = 1,  // not found, too many open files, bad handle, access, sharing, disk full
        kShortRead = 2,    // a read returned fewer bytes than asked (end of file)
        kClosed = 4,
        kOtherError = 5,
    };
    // Open modes: access, sharing and disposition.
    enum Mode : uint32_t {
        kRead = 0,       // read, shared with readers, existing file
        kWrite = 1,      // write, created or truncated, directories made
        kReadWrite = 2,  // read and write, created when missing, directories made
        kAppend = 3,     // write, created when missing, directories made
    };

    WinStream() = default;
    ~WinStream() override;
    WinStream(const WinStream&) = delete;
    WinStream& operator=(const WinStream&) = delete;

    // path is taken as given (no data-root resolution). On failure the state is 1 or 5 and
    // "=== OpenFile Failed! %s, code %d\n" goes to the debugger output.
    bool open(const String& path, uint32_t mode);
    bool close();
    // Forces written bytes to the disk.
    bool flush();

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void* buf, uint32_t size) override;
    bool seek(uint64_t pos) override;
    // The full 64-bit position (files above 4 GiB keep their high half).
    uint64_t tell() override;
    uint64_t size() override;
    void* getHandle() override;
    const String& getName() override { return m_name; }
    bool isOpen() override { return m_handle != platform::kInvalidFile; }

    uint32_t state() const { return m_state; }
    // The system's code of the last failure (errno on POSIX).
    const platform::SysError& lastError() const { return m_error; }
    // Why the last failed operation failed, naming the file; OK when nothing failed.
    Status status() const;
    // Whether the last failure was another open of the file refusing to share it.
    bool sharingViolation() const { return m_sharingViolation; }
    // The state a system failure maps to.
    static uint32_t stateFor(const platform::SysError& err);

private:
    void fail(const platform::SysError& err);

    String m_name;
    platform::FileHandle m_handle = platform::kInvalidFile;
    uint32_t m_state = kClosed;
    platform::SysError m_error;
    bool m_sharingViolation = false;
};
