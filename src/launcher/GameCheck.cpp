/*
 * Builds the installation's game file path and asks the platform's process layer whether that file
 * is in use.
 */
#include "launcher/GameCheck.h"

#include "launcher/Paths.h"
#include "platform/Process.h"

bool IsGameRunning(const String& installDir) {
    return platform::process().isFileInUse((GameBinDir(installDir) + GameExeName).toUtf8());
}
