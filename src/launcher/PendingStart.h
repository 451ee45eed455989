#pragma once

#include "kernel/String.h"

// The process a run asks for, started once the front end has closed (see StartProcess).
struct PendingStart {
    String file;  // empty: start nothing
    String dir;   // also the new process's working directory
    String params;
    bool direct = false;  // start with the direct process call only
};
