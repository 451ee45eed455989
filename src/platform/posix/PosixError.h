#pragma once

#include "platform/SysError.h"

namespace platform {

// The one place where errno values become error kinds.
SysError toSysError(int errnoValue);
void setError(SysError* err, int errnoValue);

}  // namespace platform
