#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "launcher/checker/CheckItem.h"
#include "ui/DuiDialog.h"

class CheckList;

namespace dui {
class CButtonUI;
class CGifAnimUI;
class CLabelUI;
class CProgressUI;
class CTabLayoutUI;
}  // namespace dui

// The repair checker's window: a start page, then one row per check with its status text,
// animation and repair button, the overall progress and the result page. It only watches the
// list: every 500 ms it lets the list move on and draws the rows the checks describe. Closing
// it, by any way, stops a running check at its next entry and waits for it.
class CheckingDialog : public dui::DuiDialog {
public:
    enum Timer { kUpdateTimer = 7 };

    // repair: the main window's start handler, run by the local resource check's repair button
    // before the dialog closes.
    CheckingDialog(std::unique_ptr<CheckList> list, std::function<void()> repair);
    ~CheckingDialog() override;

    QString GetWindowClassName() const override { return QStringLiteral("Launcher_CheckingWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("Check_dlg.xml"); }

    CheckList& list() { return *m_list; }
    void OnTimer(int id) override;

protected:
    void InitWindow() override;
    void OnClose(int result) override;

private:
    // The controls of one check's row and the animation they show.
    struct RowControls {
        dui::CGifAnimUI* animation = nullptr;
        dui::CLabelUI* text = nullptr;
        dui::CButtonUI* repair = nullptr;
        CheckItem::Mark shownMark = CheckItem::Mark::kNone;
    };

    void Refresh();
    void ShowRow(const CheckItem::Row& row, RowControls& controls);
    void ShowResultCount();

    std::unique_ptr<CheckList> m_list;
    std::function<void()> m_repair;
    dui::CProgressUI* m_progress = nullptr;
    dui::CTabLayoutUI* m_tab = nullptr;
    dui::CTabLayoutUI* m_resultTab = nullptr;
    dui::CLabelUI* m_errorCount = nullptr;
    std::vector<RowControls> m_rows;
    bool m_resultShown = false;
};
