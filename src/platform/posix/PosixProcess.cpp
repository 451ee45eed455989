/*
 * Starts programs and tells whether a file is in use, where Windows programs run under Wine. start
 * checks the file's first bytes to choose between running it directly and running it through wine
 * found on the PATH, splits the Windows-style parameters into argv and spawns the process.
 * isFileInUse first tries to open the file for writing and checks for another open file
 * description's lock. It then scans /proc for another process whose executable, mappings, open
 * descriptors or arguments lead to the same device and inode. splitCommandLine is also exported.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/posix/PosixError.h"
#include "platform/posix/PosixSpawn.h"

namespace platform {
namespace {

// An ELF file or a "#!" script is the system's own; anything else (a Windows program) needs
// Wine.
bool systemCanRun(int fd) {
    constexpr char kElf[] = {0x7f, 'E', 'L', 'F'};
    char head[4] = {};
    // Reads from the current offset, which for a freshly opened file is the start; files under two
    // bytes count as needing Wine.
    ssize_t n = ::read(fd, head, sizeof head);
    if (n >= 4 && std::memcmp(head, kElf, sizeof kElf) == 0)
        return true;
    return n >= 2 && head[0] == '#' && head[1] == '!';
}

bool sameFile(const struct stat& a, const struct stat& b) {
    // Device and inode identify one file whatever path, hard link or symlink reaches it.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool statIs(const std::string& path, const struct stat& target) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && sameFile(st, target);
}

// A /proc file's text; empty when it cannot be read. Plain reads: a process may end while its
// files are read, and a stream would throw on that error.
std::string readAll(const std::string& path) {
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool endsWithNameIgnoringCase(const std::string& text, const std::string& name) {
    // Only the last path part is compared, split on either slash, without case as Windows names
    // are.
    size_t cut = text.find_last_of("/\\");
    std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
    if (last.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (lowerAscii(last[i]) != lowerAscii(name[i]))
            return false;
    }
    return true;
}

// The file being written to, executed or locked by another open file description.
bool refusesWriter(const std::string& native) {
    int fd = ::open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // ETXTBSY means the file is being executed; any other failure to open counts as not in use.
    if (fd < 0)
        return errno == ETXTBSY;
    struct flock lk;
    std::memset(&lk, 0, sizeof lk);
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    // The zeroed request with length 0 covers the whole file; another description's conflicting
    // lock shows up as a type other than F_UNLCK.
    bool locked = ::fcntl(fd, F_OFD_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// A command-line argument naming the file: a Unix path, a Windows path relative to the
// process's folder, or Wine's "Z:\" drive for the root.
bool cmdlineNames(const std::string& procDir, const std::string& fileName,
                  const struct stat& target) {
    std::string cmdline = readAll(procDir + "/cmdline");
    size_t pos = 0;
    while (pos < cmdline.size()) {
        size_t end = cmdline.find('\0', pos);
        if (end == std::string::npos)
            end = cmdline.size();
        std::string arg = cmdline.substr(pos, end - pos);
        pos = end + 1;
        if (!endsWithNameIgnoringCase(arg, fileName))
            continue;
        if (arg.size() > 2 && arg[1] == ':') {
            if (lowerAscii(arg[0]) != 'z')
                continue;
            arg.erase(0, 2);
        }
        for (char& c : arg) {
            if (c == '\\')
                c = '/';
        }
        // Relative arguments are resolved through the process's cwd link under /proc.
        if (arg[0] != '/')
            arg = procDir + "/cwd/" + arg;
        if (statIs(arg, target))
            return true;
    }
    return false;
}

bool mapsFile(const std::string& procDir, const std::string& realPath, const struct stat& target) {
    std::ifstream in(procDir + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        int pathAt = 0;
        // A maps line holds address, permissions, offset, device as hex "major:minor", inode and
        // path; %n records where the path starts and is not counted in the result.
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu %n", &devMajor, &devMinor, &inode,
                        &pathAt) < 3 ||
            inode != target.st_ino) {
            continue;
        }
        // Stacked file systems show the lower device here; the path then decides.
        if ((devMajor == major(target.st_dev) && devMinor == minor(target.st_dev)) ||
            (pathAt > 0 && line.compare(pathAt, std::string::npos, realPath) == 0)) {
            return true;
        }
    }
    return false;
}

bool hasOpen(const std::string& procDir, const struct stat& target) {
    std::string fdDir = procDir + "/fd";
    DIR* d = ::opendir(fdDir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        // "." and ".." are skipped, and stat follows each descriptor link to the file it names.
        if (e->d_name[0] != '.' && statIs(fdDir + "/" + e->d_name, target)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Processes of other users that we may not inspect are passed over.
bool heldByAnotherProcess(const std::string& native, const struct stat& target) {
    // Symlinks are resolved so the path can match the resolved path shown in maps.
    char* resolved = ::realpath(native.c_str(), nullptr);
    std::string realPath = resolved ? resolved : native;
    std::free(resolved);
    size_t cut = native.find_last_of('/');
    std::string fileName = cut == std::string::npos ? native : native.substr(cut + 1);
    std::string self = std::to_string(::getpid());

    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        dirent* e = ::readdir(proc);
        if (!e)
            break;
        // Only numeric entries are processes, and this process is skipped so that its own handles
        // do not count.
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || self == e->d_name)
            continue;
        std::string dir = std::string("/proc/") + e->d_name;
        // The checks run from cheapest to costliest and stop at the first hit.
        found = statIs(dir + "/exe", target) || mapsFile(dir, realPath, target) ||
                hasOpen(dir, target) || cmdlineNames(dir, fileName, target);
    }
    ::closedir(proc);
    return found;
}

class PosixProcess final : public Process {
public:
    bool start(const std::string& file, const std::string& params, const std::string& workingDir,
               bool direct, std::int64_t* processId, SysError* err) override {
        std::string native = files().nativePath(file);
        int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            setError(err, errno);
            return false;
        }
        struct stat st;
        // Directories and other non-regular files are refused with EACCES.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            setError(err, EACCES);
            return false;
        }
        bool runnable = systemCanRun(fd);
        ::close(fd);

        std::vector<std::string> argv;
        std::string program = native;
        if (!runnable) {
            program = findOnPath("wine");
            if (program.empty()) {
                setError(err, ENOEXEC);
                return false;
            }
            // wine becomes argv[0] and the Windows program its first argument.
            argv.push_back(program);
        }
        argv.push_back(native);
        for (std::string& arg : splitCommandLine(params)) argv.push_back(std::move(arg));

        SpawnOptions options;
        if (!workingDir.empty())
            options.workingDir = files().nativePath(workingDir);
        pid_t pid = -1;
        // spawnProgram returns 0 on success and otherwise an error code that is passed on to err.
        int rc = spawnProgram(program, argv, options, &pid);
        if (rc != 0) {
            setError(err, rc);
            return false;
        }
        if (processId)
            *processId = pid;
        return true;
    }

    bool isFileInUse(const std::string& path) override {
        std::string native = files().nativePath(path);
        struct stat target;
        // A missing or non-regular file is never reported as in use.
        if (::stat(native.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
            return false;
        return refusesWriter(native) || heldByAnotherProcess(native, target);
    }

    bool runsDirectly(const std::string& file) override {
        int fd = ::open(files().nativePath(file).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool runnable = systemCanRun(fd);
        ::close(fd);
        return runnable;
    }
};

}  // namespace

Process& process() {
    static PosixProcess instance;
    return instance;
}

// Follows the rules of CommandLineToArgvW for everything after the program's name.
std::vector<std::string> splitCommandLine(const std::string& params) {
    std::vector<std::string> out;
    std::string arg;
    bool inArg = false;
    // After a quote this counts the run of quotes toward the rule that every third quote gives a
    // literal one; 2 means a quoted part has just closed.
    int quotes = 0;  // 1 inside a quoted part
    size_t backslashes = 0;
    size_t i = 0;
    while (i < params.size()) {
        char c = params[i];
        // Blanks end an argument only outside quotes, and a run of blanks yields no empty
        // arguments.
        if ((c == ' ' || c == '\t') && quotes == 0) {
            if (inArg)
                out.push_back(std::move(arg));
            arg.clear();
            inArg = false;
            backslashes = 0;
            ++i;
            continue;
        }
        inArg = true;
        if (c != '"') {
            arg += c;
            backslashes = c == '\\' ? backslashes + 1 : 0;
            ++i;
            continue;
        }
        // Even backslashes before a quote keep half of them and the quote opens or closes a quoted
        // part; an odd count keeps half and the last one escapes the quote, so \" gives a literal
        // quote.
        if (backslashes % 2 == 0) {
            arg.resize(arg.size() - backslashes / 2);
            ++quotes;
        } else {
            arg.resize(arg.size() - backslashes / 2 - 1);
            arg += '"';
        }
        backslashes = 0;
        ++i;
        // A run of quotes: every third gives a literal quote.
        while (i < params.size() && params[i] == '"') {
            if (++quotes == 3) {
                arg += '"';
                quotes = 0;
            }
            ++i;
        }
        if (quotes == 2)
            quotes = 0;
    }
    // The last argument has no closing blank; a lone "" still yields one empty argument, because
    // the quote set inArg.
    if (inArg)
        out.push_back(std::move(arg));
    return out;
}

}  // namespace platform
