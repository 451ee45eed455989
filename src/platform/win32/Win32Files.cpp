/*
 * Implements the file interface on Windows over Win32 handles and wide-character calls. Paths
 * arrive as narrow strings with either separator; each call turns slashes into backslashes and
 * widens the text first. A FileHandle is the HANDLE cast to the opaque type, so the value open
 * returns is what every later read, write, seek and close expects. Failures fill the optional
 * SysError from the system's error code.
 */
#include <windows.h>

#include <algorithm>

#include "platform/Files.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32Time.h"

namespace platform {
namespace {

// Reverses the cast made in open; kInvalidFile, not INVALID_HANDLE_VALUE, is what a failed open
// returns.
HANDLE toHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

std::string withBackslashes(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

// The slash replacement runs before widening, so a mixed path such as C:/data\x becomes C:\data\x.
std::wstring wide(const std::string& path) {
    return widen(withBackslashes(path));
}

// Reads size and times by name without opening the file; the result is false when the path cannot
// be queried.
bool attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return ::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// Reads until size bytes arrived or the file ended, from the file position or, when
// offset is given, from that offset.
bool readFully(HANDLE h, void* buf, std::uint32_t size, std::uint32_t* got, SysError* err,
               std::uint64_t* offset) {
    // total counts the bytes delivered. A short ReadFile result is followed by another call for
    // the rest, and a zero-byte read marks the end.
    std::uint32_t total = 0;
    auto* p = static_cast<char*>(buf);
    bool ok = true;
    while (total < size) {
        DWORD n = 0;
        OVERLAPPED ov{};
        if (offset) {
            // Each pass moves the requested offset forward by what has already arrived, so offset
            // 100 after 40 bytes reads from 140. The 64-bit value is split into the two DWORD
            // halves that OVERLAPPED holds.
            std::uint64_t at = *offset + total;
            ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        }
        if (!::ReadFile(h, p + total, size - total, &n, offset ? &ov : nullptr)) {
            DWORD e = ::GetLastError();
            // A positional read at or past the end reports the end as an error.
            if (e == ERROR_HANDLE_EOF)
                break;
            setError(err, e);
            ok = false;
            break;
        }
        // A successful read of zero bytes means end of file on a synchronous handle, and the loop
        // stops with ok still true.
        if (n == 0)
            break;
        total += n;
    }
    // got reports what arrived even when an error stopped the loop, so a caller can keep a partial
    // result.
    if (got)
        *got = total;
    return ok;
}

class Win32Files final : public Files {
public:
    FileHandle open(const std::string& path, Access access, Disposition disposition,
                    SysError* err) override {
        DWORD desired = 0;
        switch (access) {
            case Access::Read:
                desired = GENERIC_READ;
                break;
            case Access::Write:
                desired = GENERIC_WRITE;
                break;
            case Access::ReadWrite:
                desired = GENERIC_READ | GENERIC_WRITE;
                break;
        }
        // Readers admit other readers; a writer admits nobody. The system checks sharing
        // before CREATE_ALWAYS truncates, so a refused writer destroys nothing.
        DWORD share = access == Access::Read ? FILE_SHARE_READ : 0;
        DWORD creation = OPEN_EXISTING;
        if (disposition == Disposition::CreateAlways)
            creation = CREATE_ALWAYS;
        else if (disposition == Disposition::OpenAlways)
            creation = OPEN_ALWAYS;
        // OPEN_EXISTING fails when the path is absent, OPEN_ALWAYS creates the file if needed, and
        // CREATE_ALWAYS creates or empties it. FILE_ATTRIBUTE_NORMAL matters only when a file is
        // created.
        HANDLE h = ::CreateFileW(wide(path).c_str(), desired, share, nullptr, creation,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            setLastError(err);
            return kInvalidFile;
        }
        return reinterpret_cast<FileHandle>(h);
    }

    bool close(FileHandle file, SysError* err) override {
        if (!::CloseHandle(toHandle(file))) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool read(FileHandle file, void* buf, std::uint32_t size, std::uint32_t* got,
              SysError* err) override {
        return readFully(toHandle(file), buf, size, got, err, nullptr);
    }

    bool write(FileHandle file, const void* buf, std::uint32_t size, SysError* err) override {
        std::uint32_t total = 0;
        auto* p = static_cast<const char*>(buf);
        // WriteFile may accept fewer bytes than asked, so the loop writes the remainder until all
        // size bytes are out. A size of 0 writes nothing and succeeds.
        while (total < size) {
            DWORD n = 0;
            if (!::WriteFile(toHandle(file), p + total, size - total, &n, nullptr)) {
                setLastError(err);
                return false;
            }
            total += n;
        }
        return true;
    }

    // A positional read moves a synchronous handle's position, so it is put back.
    bool readAt(FileHandle file, std::uint64_t offset, void* buf, std::uint32_t size,
                std::uint32_t* got, SysError* err) override {
        LARGE_INTEGER zero{}, before{};
        // The current position is saved first; when that query fails, nothing is read.
        if (!::SetFilePointerEx(toHandle(file), zero, &before, FILE_CURRENT)) {
            setLastError(err);
            return false;
        }
        bool ok = readFully(toHandle(file), buf, size, got, err, &offset);
        ::SetFilePointerEx(toHandle(file), before, nullptr, FILE_BEGIN);
        return ok;
    }

    bool seek(FileHandle file, std::uint64_t pos, SysError* err) override {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(pos);
        // Positions count from the start of the file, and the system accepts a position past the
        // end.
        if (!::SetFilePointerEx(toHandle(file), to, nullptr, FILE_BEGIN)) {
            setLastError(err);
            return false;
        }
        return true;
    }

    std::uint64_t tell(FileHandle file) override {
        LARGE_INTEGER zero{}, pos{};
        // A failed query yields 0, the same value as a handle at the start.
        if (!::SetFilePointerEx(toHandle(file), zero, &pos, FILE_CURRENT))
            return 0;
        return static_cast<std::uint64_t>(pos.QuadPart);
    }

    bool size(FileHandle file, std::uint64_t* out, SysError* err) override {
        LARGE_INTEGER s;
        if (!::GetFileSizeEx(toHandle(file), &s)) {
            setLastError(err);
            return false;
        }
        *out = static_cast<std::uint64_t>(s.QuadPart);
        return true;
    }

    // Sets the end without moving the position, as ftruncate does.
    bool truncate(FileHandle file, std::uint64_t size, SysError* err) override {
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        // The same call shrinks or lengthens the file to exactly size bytes.
        if (!::SetFileInformationByHandle(toHandle(file), FileEndOfFileInfo, &info, sizeof info)) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool flush(FileHandle file, SysError* err) override {
        // FlushFileBuffers pushes the handle's cached data to the device and needs a handle opened
        // with write access.
        if (!::FlushFileBuffers(toHandle(file))) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool exists(const std::string& path) override {
        // Folders count as existing too.
        return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool isDirectory(const std::string& path) override {
        DWORD a = ::GetFileAttributesW(wide(path).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool isFile(const std::string& path) override {
        DWORD a = ::GetFileAttributesW(wide(path).c_str());
        // Anything with attributes that is not flagged as a folder counts as a file.
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool fileSize(const std::string& path, std::uint64_t* out) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!attributes(path, data))
            return false;
        *out = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    }

    bool createDirectory(const std::string& path, SysError* err) override {
        // Only one level is created; a missing parent or an existing folder fails with the
        // system's error.
        if (!::CreateDirectoryW(wide(path).c_str(), nullptr)) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool removeFile(const std::string& path, SysError* err) override {
        if (!::DeleteFileW(wide(path).c_str())) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool removeDirectory(const std::string& path, SysError* err) override {
        // The system removes only an empty folder.
        if (!::RemoveDirectoryW(wide(path).c_str())) {
            setLastError(err);
            return false;
        }
        return true;
    }

    // NTFS journals its folder entries, and moves here are made with MOVEFILE_WRITE_THROUGH, so
    // there is nothing left to force; the folder must still exist.
    bool syncDirectory(const std::string& path, SysError* err) override {
        if (::GetFileAttributesW(wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
            setLastError(err);
            return false;
        }
        return true;
    }

    // No copy across volumes: the move must happen in one step or not at all.
    bool moveReplace(const std::string& from, const std::string& to, SysError* err) override {
        // MOVEFILE_REPLACE_EXISTING overwrites the target. MOVEFILE_WRITE_THROUGH returns only
        // after the move is flushed, which is what lets syncDirectory do nothing.
        if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool copyFile(const std::string& from, const std::string& to, bool failIfExists,
                  SysError* err) override {
        // When failIfExists is true, an existing target is left untouched and the call fails.
        if (!::CopyFileW(wide(from).c_str(), wide(to).c_str(), failIfExists ? TRUE : FALSE)) {
            setLastError(err);
            return false;
        }
        return true;
    }

    bool listDirectory(const std::string& path, std::vector<DirEntry>& out,
                       SysError* err) override {
        std::wstring pattern = wide(path);
        // The pattern is the folder plus \*, so C:/data becomes C:\data\*. A trailing backslash is
        // not doubled, and an empty path becomes a bare *, which the system reads in the current
        // folder.
        if (!pattern.empty() && pattern.back() != L'\\')
            pattern += L'\\';
        pattern += L'*';
        WIN32_FIND_DATAW data;
        // FindExInfoBasic leaves out the short 8.3 names, which this listing never reads.
        HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) {
            setLastError(err);
            return false;
        }
        do {
            std::wstring name = data.cFileName;
            // continue in a do-while jumps to the condition, so FindNextFileW still advances past
            // these two entries.
            if (name == L"." || name == L"..")
                continue;
            DirEntry entry;
            entry.name = narrow(name);
            entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.isSymlink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            entry.archive = (data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
            entry.lastWriteMs = toUnixMs(data.ftLastWriteTime);
            out.push_back(std::move(entry));
        } while (::FindNextFileW(find, &data));
        // The loop ends when FindNextFileW fails. Only ERROR_NO_MORE_FILES means the listing
        // finished, and the code is read before FindClose can change it.
        DWORD e = ::GetLastError();
        ::FindClose(find);
        if (e != ERROR_NO_MORE_FILES) {
            // On any other error, the entries already appended stay in out, unsorted.
            setError(err, e);
            return false;
        }
        // Sorting by the byte order of the narrow names gives a fixed order whatever order the
        // system used. Entries that were already in out before the call are sorted with the new
        // ones.
        std::sort(out.begin(), out.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return true;
    }

    bool lastWriteTime(const std::string& path, std::int64_t* ms) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!attributes(path, data))
            return false;
        *ms = toUnixMs(data.ftLastWriteTime);
        return true;
    }

    bool setLastWriteTime(const std::string& path, std::int64_t ms) override {
        // Backup semantics let the same call stamp a directory.
        HANDLE h = ::CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // This reports failure only as false, without a SysError.
        if (h == INVALID_HANDLE_VALUE)
            return false;
        FILETIME ft = toFileTime(ms);
        // Access time and write time both get ms, and passing nullptr leaves the creation time as
        // it was.
        bool ok = ::SetFileTime(h, nullptr, &ft, &ft) != 0;
        ::CloseHandle(h);
        return ok;
    }

    // Access rights come from the folder; the read-only attribute is what a file carries.
    bool copyPermissions(const std::string& from, const std::string& to) override {
        DWORD source = ::GetFileAttributesW(wide(from).c_str());
        DWORD target = ::GetFileAttributesW(wide(to).c_str());
        if (source == INVALID_FILE_ATTRIBUTES || target == INVALID_FILE_ATTRIBUTES)
            return false;
        // Only the read-only bit comes from the source, and every other target attribute stays.
        // For example, a read-only source and a target of 0x20 (archive) give 0x21.
        DWORD wanted = (target & ~FILE_ATTRIBUTE_READONLY) | (source & FILE_ATTRIBUTE_READONLY);
        // When nothing would change, no call is made and the result is true.
        return wanted == target || ::SetFileAttributesW(wide(to).c_str(), wanted) != 0;
    }

    // The extension decides what runs.
    bool makeExecutable(const std::string& path) override { return exists(path); }

    // The view keeps the mapping alive after its handle is closed.
    const void* mapView(FileHandle file, std::uint64_t* size) override {
        LARGE_INTEGER length;
        // An empty file yields nullptr, since a zero-length mapping cannot be created. *size is
        // written only on success.
        if (!::GetFileSizeEx(toHandle(file), &length) || length.QuadPart <= 0)
            return nullptr;
        HANDLE mapping =
            ::CreateFileMappingW(toHandle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping)
            return nullptr;
        // A length of 0 maps the whole file as it is at this moment.
        const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        ::CloseHandle(mapping);
        if (!view)
            return nullptr;
        *size = static_cast<std::uint64_t>(length.QuadPart);
        return view;
    }

    // The size goes unused because UnmapViewOfFile releases the whole view by its base address.
    void unmapView(const void* view, std::uint64_t) override {
        if (view)
            ::UnmapViewOfFile(view);
    }

    // The system finds names without regard to case itself.
    std::string nativePath(const std::string& path) override { return withBackslashes(path); }
};

}  // namespace

// One stateless instance, built on the first call, serves every caller.
Files& systemFiles() {
    static Win32Files instance;
    return instance;
}

}  // namespace platform
