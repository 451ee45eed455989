#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

struct SpawnOptions {
    std::string workingDir;  // native; empty: ours
    int stdoutFd = -1;       // becomes the child's standard output when not -1
    bool quietStderr = false;
};

// Starts `path` with `argv` (argv[0] included) and our environment. The child keeps only
// descriptors 0 to 2 and starts with default signal handling and an empty signal mask, so
// that it neither holds our packs, logs and sockets nor inherits an ignored SIGPIPE.
// Returns 0, or the errno value why it did not start.
int spawnProgram(const std::string& path, const std::vector<std::string>& argv,
                 const SpawnOptions& options, pid_t* pid);

// The full path of an executable file called `name` in a folder of PATH; empty when none.
std::string findOnPath(const std::string& name);

}  // namespace platform
