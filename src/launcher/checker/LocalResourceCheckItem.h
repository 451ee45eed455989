#pragma once

#include <atomic>

#include "kernel/Singleton.h"
#include "launcher/checker/CheckItem.h"

// Row 3: every entry of every local pack below the data folder matches the checksum in its
// pack's directory. Damaged or unreadable entries are recorded in the damaged-pack set, from
// which the next update fetches them again; the repair button starts that update.
class LocalResourceCheckItem : public CheckItem, public Singleton<LocalResourceCheckItem> {
public:
    explicit LocalResourceCheckItem(CheckList& owner);
    ~LocalResourceCheckItem() override;

    void initUI() override;
    void run() override;
    void onFinished() override;
    bool hasRepair() const override { return true; }

    // Share of the entries verified, 0 to 100.
    int32_t percentage() const { return m_percentage.load(); }

private:
    std::atomic<int32_t> m_percentage{0};
};
