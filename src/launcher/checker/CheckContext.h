#pragma once

#include "kernel/String.h"

class DamagedPackSet;
class FileServiceParser;

// What the checks work with; all of it outlives the check list.
struct CheckContext {
    // The server-list sources and the patch version text.
    FileServiceParser& serverList;
    // Where the local resource check records damaged entries for the next update.
    DamagedPackSet& damaged;
    // The folder of the local packs, with its separator.
    String dataDir = u"data\\";
};
