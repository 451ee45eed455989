/*
 * Starts child programs through posix_spawn and finds executables along PATH. spawnProgram builds
 * a null-terminated pointer array from the argument strings and records the folder change, output
 * redirection and descriptor closing as file actions. It resets every signal to its default with
 * an empty mask and spawns with the current environment. findOnPath walks PATH folder by folder
 * and returns the first regular file this process may execute.
 */
#include "platform/posix/PosixSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace platform {

int spawnProgram(const std::string& path, const std::vector<std::string>& argv,
                 const SpawnOptions& options, pid_t* pid) {
    std::vector<char*> args;
    // The pointers borrow argv's strings, which stay alive until posix_spawn has returned.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // rc holds the first failing step. Each later action is added only while rc is 0, and the
    // spawn is skipped once any step failed, so a partly built action list never runs.
    int rc = 0;
    if (!options.workingDir.empty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    if (rc == 0 && options.stdoutFd >= 0)
        rc = posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, STDOUT_FILENO);
    if (rc == 0 && options.quietStderr)
        rc = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Our descriptors are opened close-on-exec; this also catches any a library left open.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    if (rc == 0)
        rc = posix_spawn(&child, path.c_str(), &actions, &attr, args.data(), environ);
    // Both objects were initialised unconditionally, so they are destroyed on every path,
    // including an early failure.
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0 && pid)
        *pid = child;
    return rc;
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string dirs = path;
    size_t pos = 0;
    // Using <= lets a trailing colon produce one final empty entry: PATH "/bin:" gives "/bin",
    // then "" at pos 5, after which pos becomes 6 and the loop ends.
    while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        pos = end + 1;
        // Empty entries from "::" or a leading or trailing colon are skipped rather than read as
        // the current folder.
        if (dir.empty())
            continue;
        std::string candidate = dir + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace platform
