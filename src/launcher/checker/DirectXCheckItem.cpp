/*
 * Checks that the DirectX libraries the game loads are present, using a test bound to each name at
 * construction. System libraries are looked for only in the system directory; the compiler and
 * D3DX ones are looked for in the game's bin folder first, then in the system directory. run()
 * skips every test when the platform reports that the game binary runs directly. Otherwise it
 * walks the list in order and stops at the first missing library, leaving that library's status
 * and error flag for onFinished.
 */
#include "launcher/checker/DirectXCheckItem.h"

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "launcher/Paths.h"
#include "launcher/checker/CheckList.h"
#include "platform/Files.h"
#include "platform/InstalledProducts.h"
#include "platform/Process.h"

namespace {

// An existing file, not a folder.
bool isFile(const String& path) {
    return platform::files().isFile(path.toUtf8());
}

}  // namespace

DirectXCheckItem::DirectXCheckItem(CheckList& owner)
    : CheckItem(u"DirectX檢查", owner),
      m_systemDir(String::fromUtf8(platform::installedProducts().systemDirectory())),
      m_programDir(ExeDir()) {
    auto system = [this](const String& name) { return systemTest(name); };
    auto gameFolder = [this](const String& name) { return gameFolderTest(name); };
    for (const char16_t* name :
         {u"d3d11.dll", u"d3d8thk.dll", u"d3d9.dll", u"dxgi.dll", u"dinput8.dll", u"xinput1_3.dll"})
        m_libraries.emplace_back(name, system);
    for (const char16_t* name :
         {u"D3DCompiler_43.dll", u"D3DX9_43.dll", u"D3DX10_43.dll", u"d3dx11_43.dll"})
        m_libraries.emplace_back(name, gameFolder);
}

bool DirectXCheckItem::report(const String& library, bool found) {
    String text = String::format(found ? u"%s存在" : u"%s不存在", library);
    // The error flag is set to the opposite of found, so the last library tested decides the
    // verdict.
    setStatus(text, !found);
    if (found)
        LogInfoW(u"%s", text);
    else
        LogErrorW(u"%s", text);
    return found;
}

bool DirectXCheckItem::systemTest(const String& library) {
    // With no system directory, every system test fails without touching the file system.
    return report(library, !m_systemDir.empty() && isFile(m_systemDir + u"\\" + library));
}

bool DirectXCheckItem::gameFolderTest(const String& library) {
    bool found = isFile(m_programDir + u"bin\\win64_dx11_release\\" + library) ||
                 (!m_systemDir.empty() && isFile(m_systemDir + u"\\" + library));
    return report(library, found);
}

void DirectXCheckItem::run() {
    LogInfoA("DirectXCheckItem::run");
    if (platform::process().runsDirectly((GameBinDir() + GameExeName).toUtf8())) {
        LogInfoA("DirectXCheckItem: the game runs without Wine, nothing to check");
        // Clears any error left by an earlier run, since no test will run to set the flag.
        setError(false);
    } else {
        if (m_systemDir.empty())
            LogErrorA("DirectXCheckItem: no Wine prefix, no system directory");
        for (auto& [library, test] : m_libraries) {
            if (stopped() || !test(library))
                break;
        }
    }
    // Both steps are also reached on a stopped run; on a stopped pool, requestNext only logs.
    m_owner.setProgress(10);
    m_owner.requestNext();
}

void DirectXCheckItem::onFinished() {
    bool failed = hasError();
    showVerdict(failed, failed ? u"DirectX11版本錯誤" : u"DirectX11版本正常");
    if (failed)
        ++m_owner.errorCount;
}
