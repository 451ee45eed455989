#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/SysError.h"

namespace platform {

// Starting other programs and finding out whether one holds a file.
class Process {
public:
    virtual ~Process() = default;

    // Starts `file` (a full path in the program's form) with `params`, a command-line text
    // split as Windows splits one, in `workingDir`. The launcher never waits for the new
    // process. It inherits no descriptor of ours apart from standard input, output and
    // error, and starts with default signal handling and nothing blocked. With `direct` the
    // system's plain process start is used; without it the system may try its shell start
    // first (POSIX has only the one). On POSIX the file is executed itself when the system
    // can run it (an ELF file or a "#!" script), otherwise through "wine" when that is on
    // the PATH. False with *err when nothing was started; *processId receives the new
    // process's id when given.
    virtual bool start(const std::string& file, const std::string& params,
                       const std::string& workingDir, bool direct, std::int64_t* processId,
                       SysError* err) = 0;

    // True when another running program holds the file: it cannot be opened for writing
    // because it is being executed or locked, or (POSIX, where a program run through Wine
    // opens its file without locking it) a process runs it, names it on its command line,
    // has it mapped or has it open. A missing file is held by nobody. Any thread may call.
    virtual bool isFileInUse(const std::string& path) = 0;

    // True when the system runs the file itself (POSIX: an ELF file or a "#!" script);
    // false for a program that needs Wine and for a file that cannot be read.
    virtual bool runsDirectly(const std::string& file) = 0;
};

Process& process();

// The arguments in a parameter text, split by the rules Windows applies to the arguments
// after a program's name (CommandLineToArgvW): blanks and tabs separate, double quotes
// group, 2n backslashes before a quote give n backslashes and a grouping quote, 2n+1 give
// n backslashes and a literal quote, other backslashes are literal, and a quote doubled
// inside a quoted part gives one literal quote and ends that part.
std::vector<std::string> splitCommandLine(const std::string& params);

}  // namespace platform
