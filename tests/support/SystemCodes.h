#pragma once

#include "platform/SysError.h"

// Failure codes in this system's own numbering, for tests that make calls fail.
namespace systemcodes {
extern const int kDiskFull;
extern const int kIoError;
extern const int kAccessDenied;
}  // namespace systemcodes

// The failure this system reports with code.
platform::SysError systemError(int code);
