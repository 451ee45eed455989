/*
 * Verifies every local pack in the data folder entry by entry and records damaged entries in the
 * shared DamagedPackSet. run() first opens each pack to add up its entry counts, which become the
 * base for the progress figure. A second pass then verifies the entries and maps the 0–100 entry
 * percentage onto 40–100 of the list's bar. onFinished counts the packs held in the damaged set,
 * not only those found in this run.
 */
#include "launcher/checker/LocalResourceCheckItem.h"

#include <vector>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "launcher/checker/CheckList.h"
#include "launcher/update/DamagedPackSet.h"
#include "pack/xWinInPack.h"

LocalResourceCheckItem::LocalResourceCheckItem(CheckList& owner)
    : CheckItem(u"本地資源完整性檢查", owner) {}

LocalResourceCheckItem::~LocalResourceCheckItem() {
    debugOutput(String::format(u"~LocalResourceCheckItem %p\n", static_cast<const void*>(this)));
}

void LocalResourceCheckItem::initUI() {
    CheckItem::initUI();
    setStatus(u"開始檢查本地資源的完整性", false);
}

void LocalResourceCheckItem::run() {
    LogInfoA("LocalResourceCheckItem::run");
    m_owner.setProgress(40);
    const String& dataDir = m_owner.context().dataDir;
    DamagedPackSet& damagedPacks = m_owner.context().damaged;
    // Packs in any case, as the updaters find them; an update's temporary files are not packs.
    std::vector<String> names;
    listFiles(dataDir, String(), names, String(), false);
    // The suffix is compared without case, so "Data.PAK" is kept and "data.pak.tmp" is dropped.
    std::erase_if(names, [](const String& name) { return !name.toLower().endsWith(u".pak"); });

    uint64_t total = 0;
    for (const String& name : names) {
        if (stopped()) {
            LogInfoA("LocalResourceCheckItem::forceexit::1");
            // Returns without requestNext; on a stopped pool, that call would only log.
            return;
        }
        xWinInPack pack;
        // A pack that fails to open adds nothing to the total and is skipped again in the second
        // pass.
        if (pack.open(dataDir + name))
            total += pack.getHead().count;
        else
            LogErrorW(u"open '%s' failured", dataDir + name);
        pack.close();
    }
    // Zero also when the folder holds no pack or no pack could be opened.
    if (total == 0) {
        // Nothing to verify; the sequence still goes on to its result.
        LogInfoA("LocalResourceCheckItem::totalCount==0");
        m_owner.requestNext();
        m_owner.setProgress(100);
        return;
    }

    uint64_t verified = 0;
    for (const String& name : names) {
        if (stopped())
            break;
        LogInfoW(u"分析:%s", name);
        xWinInPack pack;
        if (!pack.open(dataDir + name))
            continue;
        setStatus(u"正在分析:" + name, false);
        std::vector<IndexTriple> damaged;
        // Stays true unless the callback ends the walk because the pool was stopped.
        bool complete = true;
        // In file order, not directory order: the pack is read once, front to back.
        pack.verifyEntries(
            [&](const xFileIndex& fi, xInPack::EntryCheck result, const String& entryName) {
                if (stopped()) {
                    complete = false;
                    return false;
                }
                if (result == xInPack::EntryCheck::kUnreadable) {
                    damaged.push_back(fi.triple());
                    LogErrorW(u"subfile hash:%d of name:%s open failured",
                              static_cast<int32_t>(fi.hash), entryName);
                } else if (result == xInPack::EntryCheck::kChecksum) {
                    damaged.push_back(fi.triple());
                    LogErrorW(u"%s的crc碼不一致", entryName);
                }
                // Every entry counts, damaged or not, so the percentage reaches 100 once every
                // counted entry has been walked.
                ++verified;
                // With total 2000 and verified 500, the percentage is 25 and the bar shows 25 ×
                // 0.6 + 40 = 55.
                auto percentage = static_cast<int32_t>(verified * 100 / total);
                m_percentage = percentage;
                m_owner.setProgress(static_cast<int32_t>(percentage * 0.6 + 40));
                return true;
            });
        if (complete) {
            // The damaged entries of a fully verified pack replace whatever the set held for it; a
            // pack with no damage leaves the set unchanged.
            if (!damaged.empty())
                damagedPacks.Replace(name, std::move(damaged));
        } else {
            // A pack left half way keeps what an earlier check found in its other entries.
            for (const IndexTriple& entry : damaged) damagedPacks.Add(name, entry);
        }
        pack.close();
    }
    m_owner.requestNext();
    m_owner.setProgress(100);
}

void LocalResourceCheckItem::onFinished() {
    LogInfoA("LocalResourceCheckItem::onfinished");
    auto n = static_cast<int32_t>(m_owner.context().damaged.PackCount());
    if (n != 0) {
        // n counts damaged packs, not entries: three bad entries in one pack show as 1.
        showVerdict(true, String::format(u"分析完成。%d個文件錯誤，點擊解決按鈕修復。", n));
        ++m_owner.errorCount;
    } else {
        showVerdict(false, u"本地文件正常");
    }
}
