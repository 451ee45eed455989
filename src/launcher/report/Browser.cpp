/*
 * Hands the address to the platform shell as UTF-8 and logs the address with the error number the
 * shell gave when it fails.
 */
#include "launcher/report/Browser.h"

#include "kernel/Log.h"
#include "platform/Shell.h"

bool OpenInDefaultBrowser(const String& address) {
    int error = 0;
    if (platform::shell().openInBrowser(address.toUtf8(), &error))
        return true;
    LogErrorW(u"open browser failed: %s[errno:%d]", address, error);
    return false;
}
