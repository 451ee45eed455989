#pragma once

#include "kernel/String.h"

// Opens a web address in the user's default browser without waiting for it. False, with
// one log line, when no browser could be started.
bool OpenInDefaultBrowser(const String& address);
