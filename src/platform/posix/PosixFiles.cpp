/*
 * Implements file access on POSIX for paths in the program's form. nativePath turns backslashes
 * into slashes, then matches each missing component without regard to ASCII case, and every method
 * that takes a path goes through it. Handles are plain descriptors. open locks the whole file, so
 * a second writer, or a reader against a writer, is refused with a sharing error. Reads and writes
 * loop until every byte has moved and retry after interruptions; failures reach callers as
 * SysError through setError.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/posix/PosixError.h"

namespace platform {
namespace {

// Folds only A to Z, so bytes of UTF-8 names outside ASCII must match exactly.
bool equalsIgnoreAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Uses lstat, so a symbolic link counts as present even when its target is missing.
bool lexists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Finds each missing component without regard to ASCII case, as Windows would. The first
// component that matches nothing ends the search: the rest is kept as given, so new files
// are created in the case the caller chose.
std::string resolveCase(const std::string& slashed) {
    // A path that already exists in the given case costs one lstat and no directory scan.
    if (slashed.empty() || lexists(slashed))
        return slashed;
    std::string out;
    size_t pos = 0;
    if (slashed[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool searching = true;
    // The <= bound lets a trailing slash give one last, empty part, which is skipped like the
    // empty parts of a doubled slash.
    while (pos <= slashed.size()) {
        size_t next = slashed.find('/', pos);
        if (next == std::string::npos)
            next = slashed.size();
        std::string part = slashed.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        std::string candidate = out.empty() || out.back() == '/' ? out + part : out + "/" + part;
        // Example: take "Data/Sub/new.txt" with "data/SUB" on disk. "Data" is missing, so "." is
        // scanned and "data" taken. "SUB" is then found in "data". "new.txt" matches nothing, so
        // the search stops and the result is "data/SUB/new.txt". "." and ".." are never looked up.
        if (searching && !lexists(candidate) && part != "." && part != "..") {
            std::string dir = out.empty() ? "." : out;
            searching = false;
            if (DIR* d = ::opendir(dir.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (equalsIgnoreAsciiCase(e->d_name, part)) {
                        candidate = out.empty() || out.back() == '/' ? out + e->d_name
                                                                     : out + "/" + e->d_name;
                        // Only a match keeps the search going; after a miss, every later part is
                        // appended unchecked.
                        searching = true;
                        break;
                    }
                }
                ::closedir(d);
            }
        }
        out = candidate;
    }
    // Puts back the input's trailing slash if the rebuilt path lost it.
    if (!slashed.empty() && slashed.back() == '/' && (out.empty() || out.back() != '/')) {
        out += '/';
    }
    return out;
}

// Reads until size bytes arrived or the file ended, going on after interruptions.
// readSome(destination, wanted, alreadyRead) is one read call.
template <typename ReadSome>
bool readFully(void* buf, std::uint32_t size, std::uint32_t* got, SysError* err,
               ReadSome readSome) {
    std::uint32_t total = 0;
    auto* p = static_cast<char*>(buf);
    // A zero-byte read means end of file and ends the loop with success, so got can be less than
    // size. Only a real error returns false, with got holding what had arrived.
    while (total < size) {
        ssize_t n = readSome(p + total, size - total, total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (got)
                *got = total;
            setError(err, errno);
            return false;
        }
        if (n == 0)
            break;
        total += static_cast<std::uint32_t>(n);
    }
    if (got)
        *got = total;
    return true;
}

std::int64_t toMs(const struct timespec& ts) {
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class PosixFiles final : public Files {
public:
    FileHandle open(const std::string& path, Access access, Disposition disposition,
                    SysError* err) override {
        int flags = O_CLOEXEC;
        switch (access) {
            case Access::Read:
                flags |= O_RDONLY;
                break;
            case Access::Write:
                flags |= O_WRONLY;
                break;
            case Access::ReadWrite:
                flags |= O_RDWR;
                break;
        }
        // Truncation waits until the lock is held, so a refused writer destroys nothing.
        if (disposition != Disposition::OpenExisting)
            flags |= O_CREAT;
        std::string native = nativePath(path);
        // Every disposition except OpenExisting may create the file, with mode 0644.
        int fd = ::open(native.c_str(), flags, 0644);
        if (fd < 0) {
            setError(err, errno);
            return kInvalidFile;
        }
        struct stat st;
        // A directory can be opened for reading on POSIX, so it is refused here with EACCES, which
        // maps to AccessDenied.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            setError(err, EACCES);
            return kInvalidFile;
        }
        struct flock lk;
        std::memset(&lk, 0, sizeof lk);
        // A reader takes a shared lock and a writer an exclusive one, and the zeroed length covers
        // the whole file however far it grows. F_OFD_SETLK fails at once instead of waiting, and
        // the lock ends when this descriptor is closed.
        lk.l_type = access == Access::Read ? F_RDLCK : F_WRLCK;
        lk.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lk) != 0) {
            int e = errno;
            ::close(fd);
            // Both codes a held lock can give become EAGAIN, which the error table files as
            // SharingViolation.
            setError(err, e == EACCES || e == EAGAIN ? EAGAIN : e);
            return kInvalidFile;
        }
        // CreateAlways empties the file only now, after the lock is held, so a writer refused
        // because another process holds the file leaves its contents intact.
        if (disposition == Disposition::CreateAlways && ::ftruncate(fd, 0) != 0) {
            int e = errno;
            ::close(fd);
            setError(err, e);
            return kInvalidFile;
        }
        // The descriptor itself is the handle, and it holds the lock until close.
        return fd;
    }

    bool close(FileHandle file, SysError* err) override {
        if (::close(static_cast<int>(file)) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool read(FileHandle file, void* buf, std::uint32_t size, std::uint32_t* got,
              SysError* err) override {
        return readFully(buf, size, got, err, [&](char* p, std::uint32_t n, std::uint32_t) {
            return ::read(static_cast<int>(file), p, n);
        });
    }

    bool write(FileHandle file, const void* buf, std::uint32_t size, SysError* err) override {
        std::uint32_t total = 0;
        auto* p = static_cast<const char*>(buf);
        // Loops over short writes until all size bytes are written, retrying an interrupted call.
        while (total < size) {
            ssize_t n = ::write(static_cast<int>(file), p + total, size - total);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                setError(err, errno);
                return false;
            }
            total += static_cast<std::uint32_t>(n);
        }
        return true;
    }

    bool readAt(FileHandle file, std::uint64_t offset, void* buf, std::uint32_t size,
                std::uint32_t* got, SysError* err) override {
        // pread reads at offset plus the bytes already read, so after a short read the next call
        // goes on where the last one stopped. The descriptor's position does not move.
        return readFully(buf, size, got, err, [&](char* p, std::uint32_t n, std::uint32_t done) {
            return ::pread(static_cast<int>(file), p, n, static_cast<off_t>(offset + done));
        });
    }

    bool seek(FileHandle file, std::uint64_t pos, SysError* err) override {
        if (::lseek(static_cast<int>(file), static_cast<off_t>(pos), SEEK_SET) < 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    std::uint64_t tell(FileHandle file) override {
        off_t p = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
        // A failure reads as position 0, the same as the start of the file.
        return p < 0 ? 0 : static_cast<std::uint64_t>(p);
    }

    bool size(FileHandle file, std::uint64_t* out, SysError* err) override {
        struct stat st;
        if (::fstat(static_cast<int>(file), &st) != 0) {
            setError(err, errno);
            return false;
        }
        *out = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    bool truncate(FileHandle file, std::uint64_t size, SysError* err) override {
        if (::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool flush(FileHandle file, SysError* err) override {
        if (::fsync(static_cast<int>(file)) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool syncDirectory(const std::string& path, SysError* err) override {
        // Syncing the directory makes entries created or renamed in it reach the device, not only
        // file data.
        int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            setError(err, errno);
            return false;
        }
        bool ok = ::fsync(fd) == 0;
        if (!ok)
            setError(err, errno);
        ::close(fd);
        return ok;
    }

    bool exists(const std::string& path) override { return lexists(nativePath(path)); }

    bool isDirectory(const std::string& path) override {
        struct stat st;
        // stat follows links, so a link to a directory counts as a directory, and a dangling link
        // is neither a directory nor a file. isFile accepts anything that is not a directory,
        // including devices and pipes.
        return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool isFile(const std::string& path) override {
        struct stat st;
        return ::stat(nativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }

    bool fileSize(const std::string& path, std::uint64_t* out) override {
        struct stat st;
        if (::stat(nativePath(path).c_str(), &st) != 0)
            return false;
        *out = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    bool createDirectory(const std::string& path, SysError* err) override {
        if (::mkdir(nativePath(path).c_str(), 0755) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool removeFile(const std::string& path, SysError* err) override {
        std::string native = nativePath(path);
        struct stat st;
        // Uses lstat, so a link to a directory is removed as a link. A real directory is refused
        // with EACCES, giving AccessDenied instead of the code unlink would give.
        if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            setError(err, EACCES);
            return false;
        }
        if (::unlink(native.c_str()) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool removeDirectory(const std::string& path, SysError* err) override {
        if (::rmdir(nativePath(path).c_str()) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool moveReplace(const std::string& from, const std::string& to, SysError* err) override {
        // rename replaces an existing target in one step, so readers see either the old file or
        // the new one.
        if (::rename(nativePath(from).c_str(), nativePath(to).c_str()) != 0) {
            setError(err, errno);
            return false;
        }
        return true;
    }

    bool copyFile(const std::string& from, const std::string& to, bool failIfExists,
                  SysError* err) override {
        int in = ::open(nativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            setError(err, errno);
            return false;
        }
        struct stat st;
        ::fstat(in, &st);
        // failIfExists adds O_EXCL, so an existing target makes open fail instead of being
        // emptied. The new file takes the source's permission bits.
        int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
        int out = ::open(nativePath(to).c_str(), flags, st.st_mode & 0777);
        if (out < 0) {
            setError(err, errno);
            ::close(in);
            return false;
        }
        char buf[65536];
        bool ok = true;
        for (;;) {
            ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0) {
                    setError(err, errno);
                    ok = false;
                }
                break;
            }
            // Calls the class's own write, which loops over short writes and fills err.
            if (!write(out, buf, static_cast<std::uint32_t>(n), err)) {
                ok = false;
                break;
            }
        }
        ::close(in);
        // A failed close is reported only when nothing failed before, so err keeps the first
        // error.
        if (::close(out) != 0 && ok) {
            setError(err, errno);
            ok = false;
        }
        return ok;
    }

    bool listDirectory(const std::string& path, std::vector<DirEntry>& out,
                       SysError* err) override {
        std::string native = nativePath(path);
        // An empty path lists the working directory.
        DIR* d = ::opendir(native.empty() ? "." : native.c_str());
        if (!d) {
            setError(err, errno);
            return false;
        }
        std::string prefix = native.empty() || native.back() == '/' ? native : native + "/";
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            DirEntry entry;
            entry.name = name;
            struct stat lst, st;
            // An entry that vanished, or cannot be examined between readdir and lstat, is left
            // out.
            if (::lstat((prefix + name).c_str(), &lst) != 0)
                continue;
            entry.isSymlink = S_ISLNK(lst.st_mode);
            // Links are followed for the entry's kind and time; a dangling link falls back to the
            // link's own lstat data.
            bool resolved = ::stat((prefix + name).c_str(), &st) == 0;
            const struct stat& s = resolved ? st : lst;
            entry.isDirectory = S_ISDIR(s.st_mode);
            entry.archive = S_ISREG(s.st_mode);
            entry.lastWriteMs = toMs(s.st_mtim);
            out.push_back(std::move(entry));
        }
        ::closedir(d);
        // out is appended to, not cleared, and the byte-wise sort also covers anything it held
        // before, with uppercase ASCII before lowercase.
        std::sort(out.begin(), out.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return true;
    }

    bool lastWriteTime(const std::string& path, std::int64_t* ms) override {
        struct stat st;
        if (::stat(nativePath(path).c_str(), &st) != 0)
            return false;
        *ms = toMs(st.st_mtim);
        return true;
    }

    bool setLastWriteTime(const std::string& path, std::int64_t ms) override {
        struct timespec times[2];
        // Sets access and modification time alike: 1500 ms becomes 1 s and 500000000 ns.
        times[0].tv_sec = times[1].tv_sec = ms / 1000;
        times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
        return ::utimensat(AT_FDCWD, nativePath(path).c_str(), times, 0) == 0;
    }

    bool copyPermissions(const std::string& from, const std::string& to) override {
        struct stat st;
        if (::stat(nativePath(from).c_str(), &st) != 0)
            return false;
        return ::chmod(nativePath(to).c_str(), st.st_mode & 07777) == 0;
    }

    bool makeExecutable(const std::string& path) override {
        std::string native = nativePath(path);
        struct stat st;
        if (::stat(native.c_str(), &st) != 0)
            return false;
        // Execute for whoever may read it.
        mode_t mode = st.st_mode | ((st.st_mode & 0444) >> 2);
        // Each read bit shifted right by two lands on the execute bit of the same class: 0644
        // gives 0444 >> 2 = 0111, so the result is 0755.
        return ::chmod(native.c_str(), mode & 07777) == 0;
    }

    std::string nativePath(const std::string& path) override {
        std::string slashed = path;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        // Case resolution runs on every call, so any method that takes a path may scan directories
        // when a component is missing in the given case.
        return resolveCase(slashed);
    }
};

}  // namespace

Files& systemFiles() {
    static PosixFiles instance;
    return instance;
}

}  // namespace platform
