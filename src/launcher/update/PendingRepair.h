#pragma once

#include "kernel/Status.h"
#include "kernel/String.h"

class DamagedPackSet;

// The damaged entries a repair has still to fetch when its update restarts the launcher
// into new files first: "repair.pending" beside the configuration carries them to the
// restarted run, which loads them once and deletes the file.
//
// One line per entry, tab-separated, UTF-8, numbers in hex:
//     <pack key> <hash> <crc> <size>
class PendingRepair {
public:
    // installDir: the installation folder with its closing separator.
    static String PathIn(const String& installDir);
    // Writes every entry of damaged, replacing an earlier file in one rename.
    static Status Store(const String& installDir, const DamagedPackSet& damaged);
    // Adds the file's entries to damaged and deletes the file. A file with any malformed
    // line is ignored as a whole (logged), so nothing half-read reaches the update.
    static void Load(const String& installDir, DamagedPackSet& damaged);
    // A file no restart is going to read: left by a run that never restarted.
    static void Discard(const String& installDir);
};
