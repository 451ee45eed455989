// The demo game: installed as bin\win64_dx11_release\velka2.exe in the demo installation.
// It reports what it loaded on standard output and, for the demo script, in the file
// "demo-game-output.txt" of the installation, then ends.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "platform/Files.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

// The installation lies two folders above the game's own folder.
fs::path installDir() {
    std::string self = platform::files().nativePath(platform::system().executablePath());
    return fs::weakly_canonical(fs::path(self)).parent_path().parent_path().parent_path();
}

// Written under a temporary name and renamed, so that a reader never sees half a report.
bool writeReport(const fs::path& file, const std::string& report) {
    fs::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << report;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path install = installDir();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string report = DemoGame(install.string() + "/").Report(args);
    std::cout << report << std::flush;
    if (!writeReport(install / "demo-game-output.txt", report)) {
        std::cerr << "velka2 demo game: cannot write " << (install / "demo-game-output.txt")
                  << std::endl;
        return 1;
    }
    return 0;
}
