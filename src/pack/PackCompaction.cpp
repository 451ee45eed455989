#include "pack/PackCompaction.h"

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "pack/NameHash.h"
#include "pack/xRepairOutPack.h"
#include "pack/xWinInPack.h"

namespace pack {

String tempPackPath(const String& path) {
    if (path.extension().toLower() == u"pak")
        return path.replaceExtension(u"temppack");
    return path + u".temppack";
}

bool compactPack(const String& path, const std::function<bool(const xFileIndex&)>& onEntry) {
    const String temp = tempPackPath(path);
    xWinInPack from;
    if (!from.open(path)) {
        LogErrorW(u"compact:%s open failured", path);
        return false;
    }
    // A leftover of an interrupted compaction would otherwise be opened as a pack and kept.
    deleteFile(temp);
    xRepairOutPack to;
    if (!to.open(temp)) {
        LogErrorW(u"compact:%s open %s failured", path, temp);
        return false;
    }
    bool ok = true;
    String stopped;
    from.forEachIndex([&](const xFileIndex& fi) {
        if (!ok)
            return;
        // remove.list belongs to the pack it came with and is never copied.
        if (fi.hash != kRemoveListHash && !to.copySubFile(fi, from)) {
            ok = false;
            stopped = String::format(u" copy %x failured", fi.hash);
        } else if (onEntry && !onEntry(fi)) {
            ok = false;
            stopped = u" stopped";
        }
    });
    ok = ok && to.flush();
    to.close();
    from.close();
    if (ok && !moveFile(temp, path)) {
        ok = false;
        stopped = u" rename failured";
    }
    if (!ok) {
        deleteFile(temp);
        LogErrorW(u"compact:%s%s", path, stopped);
        return false;
    }
    LogInfoW(u"compact:%s done", path);
    return true;
}

}  // namespace pack
