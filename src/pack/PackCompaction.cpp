#include "pack/PackCompaction.h"

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "pack/NameHash.h"
#include "pack/PackJournal.h"
#include "pack/xRepairOutPack.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

namespace pack {

String tempPackPath(const String& path) {
    if (path.extension().toLower() == u"pak")
        return path.replaceExtension(u"temppack");
    return path + u".temppack";
}

Status compactPack(const String& path, const std::function<bool(const xFileIndex&)>& onEntry) {
    // Progress left in a journal by an interrupted writer is folded in first: the copy is
    // made from the pack's own directory, and the journal would name offsets of the old file.
    if (fileExists(journalPath(path))) {
        xWinOutPack fold;
        if (!fold.open(path)) {
            LogErrorW(u"compact:%s journal not folded", path);
            Status opened = fold.status();
            return opened.ok() ? Status::IOError(u"cannot fold the journal of " + path) : opened;
        }
        fold.close();
    }
    xWinInPack from;
    if (!from.open(path)) {
        LogErrorW(u"compact:%s open failured", path);
        return Status::Corrupt(path + u" does not open as a pack");
    }
    // A leftover of an interrupted compaction would otherwise be opened as a pack and kept:
    // the temporary is removed before it is made.
    String stopped;
    Status status = replaceThroughTemporary(path, tempPackPath(path), [&](const String& temp) {
        xRepairOutPack to;
        if (!to.open(temp)) {
            stopped = u" open " + temp + u" failured";
            Status opened = to.status();
            return opened.ok() ? Status::IOError(u"cannot make " + temp) : opened;
        }
        Status copied;
        from.forEachIndex([&](const xFileIndex& fi) {
            if (!copied.ok())
                return;
            // remove.list belongs to the pack it came with and is never copied.
            if (fi.hash != kRemoveListHash)
                copied = to.copySubFile(fi, from);
            if (!copied.ok()) {
                stopped = String::format(u" copy %x failured", fi.hash);
            } else if (onEntry && !onEntry(fi)) {
                copied = Status::Aborted(u"compaction of " + path + u" stopped");
                stopped = u" stopped";
            }
        });
        if (copied.ok() && !to.flush()) {
            Status flushed = to.status();
            copied = flushed.ok() ? Status::IOError(u"cannot write " + temp) : flushed;
            stopped = u" write failured";
        }
        to.close();
        from.close();
        return copied;
    });
    if (!status.ok()) {
        if (stopped.empty())
            stopped = u" rename failured";
        LogErrorW(u"compact:%s%s (%s)", path, stopped, status.toString());
        return status;
    }
    LogInfoW(u"compact:%s done", path);
    return status;
}

}  // namespace pack
