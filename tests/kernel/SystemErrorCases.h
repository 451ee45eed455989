#pragma once

#include <vector>

#include "kernel/Status.h"
#include "platform/SysError.h"

// A system failure as this system reports it, the kind of status it must give and words
// that must appear in its message.
struct SystemErrorCase {
    platform::SysError error;
    Status::Kind kind;
    const char16_t* words;
};

std::vector<SystemErrorCase> systemErrorCases();
