/*
 * Starts a requested process through the platform's process service and reports the outcome to the
 * log and, when asked, to a caller's line. A launcher restart is first redirected to whichever of
 * the program's file or its ".back" copy exists.
 */
#include "launcher/ProcessStart.h"

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "launcher/Paths.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

String launcherFileToStart(const String& dir, const String& file) {
    const String& own = ExeFileName();
    String back = own + u".back";
    String name = file.toLower();
    // Both the folder and the name are compared without case, so "LAUNCHER.EXE.BACK" in ExeDir
    // counts as a restart. Any other name, or a file in another folder, passes through unchanged.
    if (dir.toLower() != ExeDir().toLower() || (name != own.toLower() && name != back.toLower()))
        return file;
    // The ".back" file wins while it exists; otherwise the program's own name is started, even
    // when the request named the ".back" one.
    return fileExists(dir + back) ? back : own;
}

}  // namespace

bool StartProcess(const String& dir, const String& file, bool direct, const String& params,
                  String* shownLine) {
    String chosen = launcherFileToStart(dir, file);
    platform::SysError err;
    bool started = platform::process().start((dir + chosen).toUtf8(), params.toUtf8(), dir.toUtf8(),
                                             direct, nullptr, &err);
    String line = started ? String::format(u"begin process:%s%s", dir, chosen)
                          : String::format(u"begin process:%s%s error:%d", dir, chosen, err.code);
    logWide(started ? -1 : 0, line);
    if (shownLine) {
        *shownLine = line;
        // Only a failed start adds the native path and the system's error text, and only to the
        // caller's copy; the logged line stays without them.
        if (!started)
            *shownLine +=
                String::fromUtf8(" (" + platform::files().nativePath((dir + chosen).toUtf8()) +
                                 ": " + platform::describe(err) + ")");
    }
    return started;
}
