/*
 * Finds the running program's folder and file name once, on first use, from the platform's
 * executable path, and builds the installation's fixed paths from them. One mutex guards the lazy
 * setup and the test override. ExeBaseName caches its value on its first call, so a later
 * SetExeDirForTesting changes the folder but not the base name.
 */
#include "launcher/Paths.h"

#include <mutex>

#include "kernel/FileSystem.h"
#include "platform/System.h"

namespace {

std::mutex g_mutex;
String g_exeDir;
String g_exeFile;

void initialise() {
    // An empty folder means the path has not been read yet. SetExeDirForTesting calls this first,
    // so a later call here cannot overwrite the test folder with the real one.
    if (!g_exeDir.empty())
        return;
    String exe = String::fromUtf8(platform::system().executablePath());
    g_exeDir = directoryOf(exe);
    g_exeFile = fileNameOf(exe);
}

}  // namespace

const String GameExeName = u"velka2.exe";
const String LaunchToken = u"vgbs={6R4U4R09-8L8R-0C4F-6L84-V79W28H7U1M9}";

const String& ExeDir() {
    std::lock_guard<std::mutex> guard(g_mutex);
    initialise();
    return g_exeDir;
}

const String& ExeFileName() {
    std::lock_guard<std::mutex> guard(g_mutex);
    initialise();
    return g_exeFile;
}

const String& ExeBaseName() {
    static const String base = [] {
        const String& file = ExeFileName();
        return file.contains(u".") ? file.withoutExtension() : file;
    }();
    return base;
}

String ConfigPath(const String& installDir) {
    return installDir + u"config.ini";
}
String GameBinDir(const String& installDir) {
    return installDir + u"bin\\win64_dx11_release\\";
}
String CrashDumpPath() {
    // The dump sits one folder above the program's folder: ExeDir "X\launcher\" and file
    // "Launcher.exe" give "X\launcher\..\Launcher.dmp".
    return ExeDir() + u"..\\" + ExeBaseName() + u".dmp";
}

void SetExeDirForTesting(const String& dir) {
    std::lock_guard<std::mutex> guard(g_mutex);
    initialise();
    g_exeDir = dir;
}
