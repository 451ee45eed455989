#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "kernel/Singleton.h"
#include "launcher/checker/CheckItem.h"

// Row 1: the DirectX libraries the game loads exist, six in the system directory and four
// in the game's folder or the system directory. Stops at the first missing one. Only
// reports; the repair button does nothing.
class DirectXCheckItem : public CheckItem, public Singleton<DirectXCheckItem> {
public:
    explicit DirectXCheckItem(CheckList& owner);

    void run() override;
    void onFinished() override;

private:
    bool systemTest(const String& library);
    bool gameFolderTest(const String& library);
    // Sets and logs "%s存在" or "%s不存在"; answers found.
    bool report(const String& library, bool found);

    String m_systemDir;   // empty when the system has none (no Wine prefix)
    String m_programDir;  // ExeDir
    std::vector<std::pair<String, std::function<bool(const String&)>>> m_libraries;
};
