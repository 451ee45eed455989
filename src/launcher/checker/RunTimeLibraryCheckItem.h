#pragma once

#include "kernel/Singleton.h"
#include "launcher/checker/CheckItem.h"

// Row 0: one of the run-time library packages the game needs is installed. Only reports;
// the repair button does nothing.
class RunTimeLibraryCheckItem : public CheckItem, public Singleton<RunTimeLibraryCheckItem> {
public:
    static constexpr const char* kProductCodes[] = {
        "{b00a1688-f420-4156-be0a-5b50d140cec9}", "{9bd48a22-fe5a-457c-8f10-da6c2be89eee}",
        "{3C28BFD4-90C7-3138-87EF-418DC16E9598}", "{37B8F9C7-03FB-3253-8781-2517C99D7C00}",
        "{CF2BEA3C-26EA-32F8-AA9B-331F7E34BA97}"};

    explicit RunTimeLibraryCheckItem(CheckList& owner);

    void initUI() override;
    void run() override;
    void onFinished() override;

private:
    static bool IsClsidInstalled(const char* productCode);
};
