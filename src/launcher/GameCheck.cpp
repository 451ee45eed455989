#include "launcher/GameCheck.h"

#include "launcher/Paths.h"
#include "platform/Process.h"

bool IsGameRunning() {
    return platform::process().isFileInUse((GameBinDir() + GameExeName).toUtf8());
}
