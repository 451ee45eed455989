/*
 * Checks that a run-time library is installed. run treats a game binary that the process layer
 * says runs directly as passing; otherwise it asks each product code in kProductCodes in turn
 * until one has an uninstall entry. The outcome becomes the row's error flag and adds to the
 * owner's error count. Progress and the request for the next item then go to the owning check
 * list, and onFinished turns the flag into the shown verdict.
 */
#include "launcher/checker/RunTimeLibraryCheckItem.h"

#include "kernel/Log.h"
#include "launcher/Paths.h"
#include "launcher/checker/CheckList.h"
#include "platform/InstalledProducts.h"
#include "platform/Process.h"

RunTimeLibraryCheckItem::RunTimeLibraryCheckItem(CheckList& owner)
    : CheckItem(u"運行時庫檢查", owner) {}

void RunTimeLibraryCheckItem::initUI() {
    CheckItem::initUI();
    setStatus(name(), false);
}

bool RunTimeLibraryCheckItem::IsClsidInstalled(const char* productCode) {
    bool hasDisplayName = false;
    // A product counts as installed only when its uninstall key opens and that key carries a
    // display name.
    if (!platform::installedProducts().openUninstallKey(productCode, &hasDisplayName))
        return false;
    LogInfoA(
        "%s (%d) IsClsidInstalled clsid=%s", "RunTimeLibraryCheckItem.cpp", __LINE__,
        std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + productCode);
    return hasDisplayName;
}

void RunTimeLibraryCheckItem::run() {
    LogInfoA("RunTimeLibraryCheckItem::run");
    bool installed = false;
    if (platform::process().runsDirectly((GameBinDir() + GameExeName).toUtf8())) {
        LogInfoA("RunTimeLibraryCheckItem: the game runs without Wine, nothing to check");
        installed = true;
    }
    // Any one code is enough: the loop stops at the first installed product.
    for (const char* code : kProductCodes) {
        if (installed)
            break;
        installed = IsClsidInstalled(code);
    }
    // The owner's error count grows by one only when the check failed.
    setError(!installed);
    if (!installed)
        ++m_owner.errorCount;
    m_owner.setProgress(5);
    m_owner.requestNext();
}

void RunTimeLibraryCheckItem::onFinished() {
    bool failed = hasError();
    showVerdict(failed, failed ? u"沒有安裝vs運行時庫" : u"已經安裝vs運行時庫");
}
