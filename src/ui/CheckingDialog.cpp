/*
 * Drives the repair checker's window from a CheckList it owns. Start switches to the progress page
 * and starts the list. A 500 ms timer then lets the list advance and copies each item's row into
 * its controls. Once the list reports finished, the result page and error count are shown, once.
 * Rows are tied to items by index through skin names that end in that index. Closing stops the
 * list.
 */
#include "ui/CheckingDialog.h"

#include "launcher/checker/CheckList.h"
#include "ui/QtText.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

namespace {

// Maps a row's mark to its animation file. kNone yields an empty name.
QString animationOf(CheckItem::Mark mark) {
    switch (mark) {
        case CheckItem::Mark::kRunning:
            return QStringLiteral("checking.gif");
        case CheckItem::Mark::kPassed:
            return QString::fromUtf8("列表正確.gif");
        case CheckItem::Mark::kFailed:
            return QString::fromUtf8("列表異常.gif");
        case CheckItem::Mark::kNone:
            break;
    }
    return QString();
}

}  // namespace

CheckingDialog::CheckingDialog(std::unique_ptr<CheckList> list, std::function<void()> repair)
    : dui::DuiDialog(true), m_list(std::move(list)), m_repair(std::move(repair)) {}

// The list's destructor waits for a check that still runs.
CheckingDialog::~CheckingDialog() = default;

void CheckingDialog::InitWindow() {
    CenterWindow();
    BindClick(QStringLiteral("btn_min"), [this](dui::TNotifyUI&) { Minimize(); });
    BindClick(QStringLiteral("Start"), [this](dui::TNotifyUI&) {
        if (m_tab)
            m_tab->SelectItem(1);
        m_list->start();
    });
    SetTimer(kUpdateTimer, 500);
    m_tab = FindRequired<dui::CTabLayoutUI>(QStringLiteral("Tab"));
    if (m_tab)
        m_tab->SelectItem(0);
    m_errorCount = FindControl<dui::CLabelUI>(QStringLiteral("NumOfError"));
    m_progress = FindRequired<dui::CProgressUI>(QStringLiteral("progress"));
    if (m_progress)
        m_progress->SetValue(0);
    m_list->initUI();
    const auto& items = m_list->items();
    m_rows.resize(items.size());
    // Item i uses the controls named state_gif_i, state_txt_i and repair_btn_i; for example, the
    // third check reads state_txt_2.
    for (size_t i = 0; i < items.size(); ++i) {
        RowControls& row = m_rows[i];
        row.animation = FindRequired<dui::CGifAnimUI>(QStringLiteral("state_gif_%1").arg(i));
        row.text = FindRequired<dui::CLabelUI>(QStringLiteral("state_txt_%1").arg(i));
        row.repair = FindRequired<dui::CButtonUI>(QStringLiteral("repair_btn_%1").arg(i));
        // Only the local packs can be repaired (by the next update); the other rows' buttons
        // are shown on failure but do nothing.
        dui::DialogBase::ClickHandler action = [](dui::TNotifyUI&) {};
        if (items[i]->hasRepair()) {
            // The repair action runs the main window's start handler, skipping an empty one, then
            // closes with result 0.
            action = [this](dui::TNotifyUI&) {
                if (m_repair)
                    m_repair();
                Close(0);
            };
        }
        BindClick(QStringLiteral("repair_btn_%1").arg(i), action);
        ShowRow(items[i]->row(), row);
    }
    m_resultTab = FindRequired<dui::CTabLayoutUI>(QStringLiteral("TabResult"));
    // The result tab shows the in-progress page until the list finishes.
    if (m_resultTab)
        m_resultTab->SelectItem(CheckList::kInProgress);
}

void CheckingDialog::OnTimer(int id) {
    if (id != kUpdateTimer)
        return;
    m_list->update();
    Refresh();
}

void CheckingDialog::Refresh() {
    const auto& items = m_list->items();
    // The loop stops at the shorter of items and rows, so it never indexes past the controls found
    // in InitWindow.
    for (size_t i = 0; i < items.size() && i < m_rows.size(); ++i)
        ShowRow(items[i]->row(), m_rows[i]);
    if (m_errorCount)
        m_errorCount->SetText(QString::number(m_list->errorCount.load()));
    if (m_progress)
        m_progress->SetValue(m_list->progress());
    // m_resultShown makes the result page switch and count fill happen once, on the first tick
    // that sees the list finished.
    if (m_list->finished() && !m_resultShown) {
        m_resultShown = true;
        if (m_resultTab)
            m_resultTab->SelectItem(m_list->resultPage());
        ShowResultCount();
    }
}

void CheckingDialog::ShowRow(const CheckItem::Row& row, RowControls& controls) {
    if (controls.text) {
        controls.text->SetText(toQString(row.text));
        controls.text->setVisible(row.shown);
    }
    if (controls.animation) {
        // The animation is reset only when the mark changes, so a running gif is not restarted on
        // every 500 ms tick.
        if (row.mark != controls.shownMark) {
            controls.animation->SetAnimation(animationOf(row.mark));
            controls.shownMark = row.mark;
        }
        controls.animation->setVisible(row.shown);
    }
    if (controls.repair)
        controls.repair->setVisible(row.repairShown);
}

// The skin names a count on more than one result page; each of them shows it, so the page
// that is shown never keeps a stale figure.
void CheckingDialog::ShowResultCount() {
    const QString name = QStringLiteral("NumOfErrorResult");
    const QString count = QString::number(m_list->errorCount.load());
    for (dui::CLabelUI* label : findChildren<dui::CLabelUI*>(name)) label->SetText(count);
}

void CheckingDialog::OnClose(int result) {
    // The timer is killed before stopping, so no update tick runs against a list that is being
    // stopped.
    KillTimer(kUpdateTimer);
    // A running check leaves at its next entry; the window goes only once it has.
    m_list->stop();
    DuiDialog::OnClose(result);
}
