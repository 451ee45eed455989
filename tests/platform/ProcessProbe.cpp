// A program the process tests start. "report <out>" writes what it was given: its working
// folder, arguments, open descriptors, blocked and ignored signals. "hold <how> <ready>"
// keeps the file named by PROBE_FILE mapped ("map") or open ("open"), or does nothing
// ("name": the file is then only named on its command line), until killed, after writing
// <ready>. Only "name" puts the file's name on the command line.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void writeAtomically(const std::string& path, const std::string& text) {
    std::string temp = path + ".part";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), path.c_str());
}

int report(int argc, char** argv) {
    std::string text;
    char cwd[4096];
    text += std::string("cwd ") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (int i = 3; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.' && std::stoi(e->d_name) != dirfd(d))
            text += std::string("fd ") + e->d_name + "\n";
    }
    closedir(d);
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        if (sigismember(&mask, sig) == 1)
            text += "blocked " + std::to_string(sig) + "\n";
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            text += "ignored " + std::to_string(sig) + "\n";
    }
    writeAtomically(argv[2], text);
    return 0;
}

int hold(char** argv) {
    std::string how = argv[2];
    int fd = -1;
    if (how != "name") {
        const char* file = getenv("PROBE_FILE");
        fd = file ? open(file, O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0)
            return 1;
    }
    if (how == "map") {
        if (mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED)
            return 1;
        close(fd);
    }
    writeAtomically(argv[3], "ready\n");
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "report") == 0)
        return report(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv);
    return 2;
}
