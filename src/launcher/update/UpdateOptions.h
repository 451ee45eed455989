#pragma once

#include "kernel/String.h"

// What the application tells the update engine about this run.
struct UpdateOptions {
    // The installation folder in the program's Windows form, with a trailing backslash.
    String installDir;
    // The launcher was started again after replacing its own files: they are not checked.
    bool restarted = false;
    // The launcher may replace its own files ("debug" on the command line turns it off).
    bool selfUpdateAllowed = true;
};
