/*
 * Picks a data pack to compact. It first sweeps away temporary packs, then opens every ".pak"
 * listed in the data folder and compares the sizes of their holes.
 */
#include "launcher/update/CompactionChoice.h"

#include <vector>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "pack/xWinInPack.h"

String ChoosePackToCompact(const String& installDir) {
    String dataDir = installDir + u"data\\";
    std::vector<String> temps;
    listFiles(dataDir, String(), temps, u".temppack", false);
    for (const String& rel : temps) deleteFile(dataDir + rel);

    std::vector<String> packs;
    listFiles(dataDir, String(), packs, u".pak", false);
    String largest;
    uint64_t largestHole = 0;
    uint64_t allHoleKiB = 0;
    for (const String& rel : packs) {
        xWinInPack pack;
        if (!pack.open(dataDir + rel))
            continue;
        uint64_t hole = pack.getHoleSize();
        // The running sum is in KiB, rounded down per pack: a hole of 3000 bytes adds 2.
        allHoleKiB += hole >> 10;
        LogInfoW(u"%s hole:%llu allhole:%llu", u"data\\" + rel, hole, allHoleKiB);
        // Strictly larger, so of two equal holes the first listed wins; packs that fail to open
        // are skipped.
        if (hole > largestHole) {
            largestHole = hole;
            largest = dataDir + rel;
        }
    }
    return largestHole > kCompactAbove ? largest : String();
}
