/*
 * Puts files held back under a ".back" name in the executable's folder into place by renaming
 * them, and deletes the launcher's own leftover ".back" file.
 */
#include "launcher/BackFiles.h"

#include <vector>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "launcher/Paths.h"

void RestoreBackFiles() {
    const String& dir = ExeDir();
    std::vector<String> names;
    listFiles(dir, String(), names, u".back", true);
    for (const String& name : names) {
        String target = name.withoutExtension();
        // Dropping the extension turns "x.dll.back" into "x.dll"; a name not ending in ".back", or
        // one leaving an empty target, is skipped.
        if (!name.endsWith(u".back") || target.empty())
            continue;
        String back = dir + name;
        if (moveFile(back, dir + target))
            LogInfoW(u"rename %s", back);
        else
            LogErrorW(u"rename %s fail", back);
    }
}

void DeleteStaleLauncherBack() {
    String name = ExeFileName() + u".back";
    String path = ExeDir() + name;
    if (!fileExists(path))
        return;
    LogInfoW(u"deleteFile:%s\n", name);
    deleteFile(path);
}
