/*
 * Answers questions about installed Windows products by looking into a Wine prefix, taken from
 * WINEPREFIX or else from HOME plus "/.wine". The system directory is the prefix's
 * drive_c/windows/system32. An uninstall entry is found by scanning the prefix's system.reg text
 * line by line. The helpers parse key headers and value names, undo backslash escapes and compare
 * ASCII letters without case, and installedProducts() hands out one static instance.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/InstalledProducts.h"
#include "platform/System.h"

namespace platform {
namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Only ASCII A to Z are folded; every other byte must match exactly, and strings of different
// length never match.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Wine's registry files escape "\" and the quote with a backslash.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash keeps the character after it, so the escaped text a\\b becomes a\b; a lone
        // backslash at the very end is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The key named by a "[name] time" line, unescaped.
std::string keyOfLine(const std::string& line) {
    size_t end = line.rfind(']');
    // The substring starts after the leading '[' and stops before the last ']', so the trailing
    // timestamp is dropped.
    return end == std::string::npos ? std::string() : unescape(line.substr(1, end - 1));
}

// The name of a "\"name\"=value" line, unescaped; empty for anything else.
std::string valueNameOfLine(const std::string& line) {
    if (line.empty() || line[0] != '"')
        return std::string();
    size_t i = 1;
    while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
    return unescape(line.substr(1, i - 1));
}

class PosixInstalledProducts final : public InstalledProducts {
public:
    std::string systemDirectory() override {
        std::string prefix = winePrefix();
        if (prefix.empty() || !files().isDirectory(prefix))
            return std::string();
        return prefix + "/drive_c/windows/system32";
    }

    // system.reg holds HKEY_LOCAL_MACHINE, one "[key]" line per key followed by its values.
    bool openUninstallKey(const std::string& productCode, bool* hasDisplayName) override {
        if (hasDisplayName)
            *hasDisplayName = false;
        std::string prefix = winePrefix();
        if (prefix.empty())
            return false;
        std::ifstream in(files().nativePath(prefix + "/system.reg"));
        // The full key path that a header line must match, for example the uninstall prefix
        // followed by "{ABC}".
        const std::string wanted = kUninstallKey + productCode;
        bool inKey = false, found = false;
        std::string line;
        while (std::getline(in, line)) {
            // Files written with CRLF endings would otherwise leave '\r' on every line and break
            // the name comparisons.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] == '[') {
                // Any new header after the wanted key means its values are over, so the scan stops
                // there.
                if (inKey)
                    break;
                inKey = equalIgnoringCase(keyOfLine(line), wanted);
                found = found || inKey;
            } else if (inKey && equalIgnoringCase(valueNameOfLine(line), "DisplayName")) {
                if (hasDisplayName)
                    *hasDisplayName = true;
                break;
            }
        }
        // True whenever the key header exists, even without a DisplayName value; an unreadable
        // file yields false because getline fails at once.
        return found;
    }

private:
    static std::string winePrefix() {
        std::string value;
        // WINEPREFIX wins over HOME, and an empty variable counts as unset.
        if (system().environment("WINEPREFIX", value) && !value.empty())
            return value;
        if (system().environment("HOME", value) && !value.empty())
            return value + "/.wine";
        return std::string();
    }
};

}  // namespace

InstalledProducts& installedProducts() {
    static PosixInstalledProducts instance;
    return instance;
}

}  // namespace platform
