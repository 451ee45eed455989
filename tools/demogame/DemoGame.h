#pragma once

#include <string>
#include <vector>

#include "kernel/String.h"

// Stands in for the game in the demo installation. It reports what a game would find at
// start: the arguments the launcher gave it, the packs under data\ (read with the pack
// reader), the loose files, and the login settings the launcher wrote into config.ini.
class DemoGame {
public:
    // installDir: the installation's folder, in native form with a trailing separator.
    explicit DemoGame(std::string installDir);

    // The report as UTF-8 lines.
    std::string Report(const std::vector<std::string>& args) const;

    // Entries shown per pack, and loose files shown, before "..." ends the list.
    static constexpr size_t kEntriesShown = 6;
    static constexpr size_t kFilesShown = 12;

private:
    void reportPack(const String& relPath, std::string& out) const;
    void reportLooseFiles(std::string& out) const;
    void reportLogin(std::string& out) const;

    std::string m_installDir;
};
