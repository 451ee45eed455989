#pragma once

#include "kernel/String.h"

// True when the game's file (GameBinDir + GameExeName) of the installation is held by a running
// program: being executed, locked, or, since a game run through Wine does not lock its file, run,
// named on a command line, mapped or open by another process. A missing file means not running.
// Writes nothing.
bool IsGameRunning(const String& installDir);
