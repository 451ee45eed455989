#pragma once

#include <string>

#include "platform/SysError.h"

namespace platform {

// Maps a Windows error code (GetLastError) onto the kinds callers tell apart.
SysError toSysError(unsigned long code);
// Fills *err from code when err is not null.
void setError(SysError* err, unsigned long code);
// Fills *err from GetLastError() when err is not null.
void setLastError(SysError* err);

}  // namespace platform
