#pragma once

#include "kernel/String.h"

// Starts the process that the run asked for once the front end has closed: `file` in `dir`,
// which also becomes its working directory, with `params` (a command-line text). Without
// `direct` the system's shell start may be tried first. The launcher does not wait for it.
//
// A launcher restart names the program's own file or that name + ".back" in ExeDir. The
// exit-time RestoreBackFiles may already have moved the ".back" file over the program's
// file, so the restart starts whichever of the two exists now (the ".back" one while it is
// still there), with the same parameters.
//
// Logs "begin process:%s%s" (dir, file) or "begin process:%s%s error:%d". *shownLine, when
// given, receives the line for a front end: the logged one, and after a failure the path as
// the system spells it and the system's words for the error. False when nothing started.
bool StartProcess(const String& dir, const String& file, bool direct, const String& params,
                  String* shownLine = nullptr);
