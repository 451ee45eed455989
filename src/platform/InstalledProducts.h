#pragma once

#include <string>

namespace platform {

// What is installed for Windows programs: the system directory and the registry's list of
// installed products. On POSIX the game runs through Wine, so both come from the Wine
// prefix: WINEPREFIX, else ~/.wine.
//
// Every function may be called from any thread; nothing is written.
class InstalledProducts {
public:
    virtual ~InstalledProducts() = default;

    // The system directory in the program's path form, or empty when there is none (POSIX:
    // no Wine prefix exists).
    virtual std::string systemDirectory() = 0;
    // Opens the key "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<productCode>" of
    // the local machine; false when it does not open. *hasDisplayName (may be null) tells
    // whether the key holds a "DisplayName" value. Key and value names ignore ASCII case.
    virtual bool openUninstallKey(const std::string& productCode, bool* hasDisplayName) = 0;
};

InstalledProducts& installedProducts();

}  // namespace platform
