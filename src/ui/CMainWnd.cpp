/*
 * Runs the launcher's main window on top of LauncherControl. InitWindow binds the buttons, finds
 * the skin's controls, starts polling timers and asks for the server list. Worker results arrive
 * through HandleFrontEndItem: a finished list enables the buttons and builds the zone tiles, and
 * zone-state answers repaint them. On the zone page, m_selectedZoneId holds a pending choice that
 * is only passed to the launcher by SelectZone. Settings and checker dialogs run modally and are
 * tracked through QPointer members.
 */
#include "ui/CMainWnd.h"

#include <QApplication>

#include "kernel/Log.h"
#include "launcher/FileVersion.h"
#include "launcher/LauncherControl.h"
#include "launcher/checker/CheckList.h"
#include "launcher/report/Browser.h"
#include "platform/System.h"
#include "ui/CZoneItemUI.h"
#include "ui/CheckingDialog.h"
#include "ui/LauncherMessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingDialog.h"
#include "ui/WebPages.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CScrollBarUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CTileLayoutUI.h"
#include "ui/toolkit/CWebBrowserUI.h"

namespace {

enum Timer { kProgressTimer = 5, kSpeedTimer = 6, kZoneStateTimer = 7 };

// Linear search by id. The pointer points into the caller's vector, so callers keep their local
// copy of Zones() alive while they use it.
const ZoneInfo* findZone(const std::vector<ZoneInfo>& zones, int32_t id) {
    for (const ZoneInfo& zone : zones) {
        if (zone.id == id)
            return &zone;
    }
    return nullptr;
}

}  // namespace

CMainWnd::CMainWnd(LauncherControl& launcher) : dui::DuiDialog(true), m_launcher(launcher) {}

CMainWnd::~CMainWnd() = default;

dui::CControlUI* CMainWnd::CreateControl(const QString& kind) {
    return kind == QStringLiteral("ZoneItem") ? new CZoneItemUI(this) : nullptr;
}

void CMainWnd::InitWindow() {
    CenterWindow();
    // Opening the zone page starts the pending choice from the launcher's current zone and polls
    // zone states once a minute while the page is up. OK commits the pending choice and Cancel
    // drops it; both stop the polling.
    BindClick(QStringLiteral("ChangeZoneBtn"), [this](dui::TNotifyUI&) {
        m_selectedZoneId = m_launcher.GetSnapshot().selectedZone;
        ShowPage(1);
        SetTimer(kZoneStateTimer, 60000);
    });
    BindClick(QStringLiteral("SelectZoneOkBtn"), [this](dui::TNotifyUI&) {
        SelectZone(m_selectedZoneId);
        ShowPage(0);
        KillTimer(kZoneStateTimer);
    });
    BindClick(QStringLiteral("SelectZoneCancelBtn"), [this](dui::TNotifyUI&) {
        m_selectedZoneId = m_launcher.GetSnapshot().selectedZone;
        ShowPage(0);
        KillTimer(kZoneStateTimer);
    });
    BindClick(QStringLiteral("StartGameBtn"), [this](dui::TNotifyUI&) { OnStartGame(); });
    BindClick(QStringLiteral("GameSettingBtn"), [this](dui::TNotifyUI&) { OpenSettings(); });
    BindClick(QStringLiteral("GameRepairBtn"), [this](dui::TNotifyUI&) { OpenChecker(); });
    BindClick(QStringLiteral("btn_min"), [this](dui::TNotifyUI&) { Minimize(); });
    // Each skin button name maps to a page function that is called at click time, so the link
    // reflects WebPages' answer at the moment of the click.
    const std::pair<const char*, String (*)()> links[] = {
        {"gw", &WebPages::Home}, {"zc", &WebPages::Register},  {"cz", &WebPages::Payment},
        {"bb", &WebPages::Wiki}, {"lt", &WebPages::Community},
    };
    for (const auto& [name, page] : links) {
        BindClick(QString::fromLatin1(name),
                  [page](dui::TNotifyUI&) { OpenInDefaultBrowser(page()); });
    }

    m_news = FindRequired<dui::CWebBrowserUI>(QStringLiteral("news"));
    if (m_news)
        m_news->SetWebBrowserEventHandler(this);
    m_tab = FindRequired<dui::CTabLayoutUI>(QStringLiteral("Tab"));
    ShowPage(0);
    m_zoneList = FindRequired<dui::CTileLayoutUI>(QStringLiteral("ZoneList"));
    if (m_zoneList) {
        m_zoneList->EnableScrollBar(true, false);
        dui::CScrollBarUI* bar = m_zoneList->GetVerticalScrollBar();
        bar->SetFixedSkinWidth(5);
        bar->SetShowButton1(false);
        bar->SetShowButton2(false);
        bar->SetThumbNormalImage(QStringLiteral("scrollbarthumb_normal.png"));
        bar->SetBkImage(QStringLiteral("scrollbar.png"));
        m_zoneList->EnableScrollBar(true, false);
    }
    m_recentZoneList = FindRequired<dui::CTileLayoutUI>(QStringLiteral("RecentZoneList"));
    m_startButton = FindRequired<dui::CButtonUI>(QStringLiteral("StartGameBtn"));
    m_detail = FindRequired<dui::CLabelUI>(QStringLiteral("detail"));
    m_progress = FindRequired<dui::CProgressUI>(QStringLiteral("progress"));
    if (m_progress)
        m_progress->SetValue(0);
    m_progressText = FindControl<dui::CLabelUI>(QStringLiteral("progtext"));
    m_changeZoneButton = FindRequired<dui::CButtonUI>(QStringLiteral("ChangeZoneBtn"));
    m_currentZone = FindRequired<dui::CLabelUI>(QStringLiteral("CurrentZone"));
    m_repairButton = FindRequired<dui::CButtonUI>(QStringLiteral("GameRepairBtn"));
    // Start, zone change and repair wait for the server list.
    SetActionButtons(false);
    SetDefaultButton(m_startButton);

    // Progress and the detail line are polled every 500 ms, and the launcher's speed measure ticks
    // every second. Both timers run for the window's whole life.
    SetTimer(kProgressTimer, 500);
    SetTimer(kSpeedTimer, 1000);
    if (m_news) {
        m_news->SetHomePage(toQString(WebPages::News()));
        m_news->NavigateHomePage();
    }
    m_launcher.BeginServerListDownload();
    ShowVersion();
}

void CMainWnd::ShowVersion() {
    auto* version = FindControl<dui::CLabelUI>(QStringLiteral("version"));
    if (!version)
        return;
    String text;
    // The version is read from the game executable's resources. When it can't be read, a fixed
    // fallback text stands in.
    if (!GetFileVersionString(m_launcher.GetGameExePath(), u"FileVersion", text))
        text = u"未知";
    version->SetText(toQString(String::format(u"客戶端版本號：%s", text)));
}

void CMainWnd::ShowPage(int page) {
    if (m_tab)
        m_tab->SelectItem(page);
}

void CMainWnd::SetActionButtons(bool enabled) {
    for (dui::CButtonUI* button : {m_startButton, m_changeZoneButton, m_repairButton}) {
        if (button)
            button->setEnabled(enabled);
    }
}

void CMainWnd::OnStartGame() {
    // With the game already running the user decides: OK starts another run, and Cancel re-enables
    // the action buttons.
    if (m_launcher.IsGameRunning()) {
        if (LauncherMessageBox::AskOkCancel(
                this, QString::fromUtf16(u"檢測到velka2.exe進程正在運行，直接啟動嗎？"))) {
            m_launcher.StartGame();
        } else {
            SetActionButtons(true);
        }
        return;
    }
    // A started update disables start, zone change and repair. A refused update re-enables them
    // and asks the user to choose a zone first.
    if (m_launcher.BeginUpdate()) {
        SetActionButtons(false);
        return;
    }
    SetActionButtons(true);
    LauncherMessageBox::Inform(nullptr, QString::fromUtf16(u"請選擇遊戲區後再點開始遊戲"));
}

void CMainWnd::OpenSettings() {
    // The QPointer clears itself when the auto-deleting dialog is destroyed, so CanClose and
    // settingDialog() see null once it is gone.
    auto* dialog = new SettingDialog(m_launcher);
    m_settingDialog = dialog;
    RunDialog(dialog);
}

void CMainWnd::OpenChecker() {
    // The checker's repair button runs OnStartGame, so a repair goes through the same update path
    // as a normal start.
    auto* dialog = new CheckingDialog(m_launcher.CreateCheckList(), [this] { OnStartGame(); });
    m_checkingDialog = dialog;
    RunDialog(dialog);
}

void CMainWnd::RunDialog(dui::DuiDialog* dialog) {
    // Both dialogs carry the settings dialog's title.
    if (!dialog->Create(this, QString::fromUtf16(u"配置設置"))) {
        delete dialog;
        return;
    }
    dialog->CenterWindow();
    dialog->ShowModal();
}

bool CMainWnd::HandleFrontEndItem(const FrontEndQueue::Item& item) {
    // A close or stop item tears down every dialog, but only close returns true. All other items
    // are dispatched on their message code and return false.
    if (item.close || item.stop) {
        CloseAll();
        return item.close;
    }
    if (item.message == FrontEnd::kServerListDone)
        OnServerListDone(item.wParam, item.lParam);
    else if (item.message == FrontEnd::kZoneStateReady)
        OnZoneStateDone();
    else if (item.message == FrontEnd::kNetworkEntry)
        OnNetworkEntry(item.wParam);
    return false;
}

void CMainWnd::OnServerListDone(int64_t succeeded, int64_t source) {
    // Only a success (1) enables the buttons, lets the launcher apply its selected zone, builds
    // the tiles and selects that zone. The source is then passed on as the zone type. A failed
    // download leaves the buttons disabled.
    if (succeeded == 1) {
        SetActionButtons(true);
        m_launcher.ApplySelectedZone();
        BuildZoneLists();
        SelectZone(m_launcher.GetSnapshot().selectedZone);
        LogInfoA("OnFSListDown:%d", source);
        m_launcher.SetZoneType(static_cast<int32_t>(source));
    }
    // A launcher that restarted itself after replacing its files goes on into the game; a
    // second message must not start a second run.
    if (m_launcher.restarted() && !m_restartHandled) {
        m_restartHandled = true;
        OnStartGame();
    }
}

void CMainWnd::OnNetworkEntry(int64_t code) {
    m_launcher.OnNetworkEntry(code);
}

void CMainWnd::OnZoneStateDone() {
    m_launcher.ApplyZoneStates();
    std::vector<ZoneInfo> zones = m_launcher.Zones();
    RefreshZoneList(m_zoneList, zones);
    RefreshZoneList(m_recentZoneList, zones);
}

void CMainWnd::CloseAll() {
    auto dialogs = OpenDialogs();
    // auto copies the registry, which Close shrinks as each dialog leaves it, so the loop walks a
    // snapshot taken before any close.
    for (dui::DialogBase* dialog : dialogs) dialog->Close(2);
    // Also when this window never joined the registry (it always does once created).
    Close(2);
}

SettingDialog* CMainWnd::settingDialog() const {
    return m_settingDialog;
}

CheckingDialog* CMainWnd::checkingDialog() const {
    return m_checkingDialog;
}

bool CMainWnd::CanClose() {
    // Closing the main window first closes any open settings or checker dialog with result 0.
    // Closing is then always allowed.
    if (m_settingDialog)
        m_settingDialog->Close(0);
    if (m_checkingDialog)
        m_checkingDialog->Close(0);
    return true;
}

void CMainWnd::OnTimer(int id) {
    if (id == kProgressTimer) {
        RefreshProgress();
    } else if (id == kSpeedTimer) {
        m_launcher.SpeedTick();
    } else if (id == kZoneStateTimer) {
        m_launcher.QueueZoneStateQuery();
    }
}

void CMainWnd::RefreshProgress() {
    LauncherSnapshot s = m_launcher.GetSnapshot();
    if (m_progress)
        m_progress->SetValue(s.progress);
    if (m_detail)
        m_detail->SetText(toQString(s.statusLine));
    // The percent label keeps whatever the skin set until progress reaches 1; for example, 37
    // shows "37%".
    if (s.progress >= 1 && m_progressText)
        m_progressText->SetText(QStringLiteral("%1%").arg(s.progress));
}

void CMainWnd::NewWindow(dui::CWebBrowserUI*, const QUrl& url, bool* cancel) {
    *cancel = true;
    OpenInDefaultBrowser(fromQString(url.toString()));
}

void CMainWnd::OnFinalMessage() {
    // The end of the main window is the end of the run's event loop.
    QApplication::quit();
    DuiDialog::OnFinalMessage();
}

CZoneItemUI* CMainWnd::AddTile(dui::CTileLayoutUI* list, const QString& group) {
    auto* tile = new CZoneItemUI(this);
    tile->SetGroup(group);
    tile->SubscribeEvent([this](dui::TEventUI& event) { OnZoneEvent(event); });
    list->Add(tile);
    return tile;
}

void CMainWnd::FillTile(CZoneItemUI* tile, const ZoneInfo& zone) {
    // The tag carries the zone id that RefreshZoneList and OnZoneEvent read back. The highlight
    // follows the pending choice, not the launcher's zone.
    tile->SetTag(zone.id);
    tile->SetName(QStringLiteral("zone_%1").arg(zone.id));
    tile->SetState(zone.state);
    tile->SetSuffix(toQString(zone.suffix));
    tile->Selected(zone.id == m_selectedZoneId, false);
    tile->SetText(toQString(zone.name));
}

void CMainWnd::BuildZoneLists() {
    std::vector<ZoneInfo> zones = m_launcher.Zones();
    // Tiles are reused and never removed: a shorter list leaves the extra tiles as they were.
    if (m_zoneList) {
        // The full list is filled by position: tile i shows zones[i], and a tile is added only
        // where none exists yet.
        for (size_t i = 0; i < zones.size(); ++i) {
            auto* tile = dynamic_cast<CZoneItemUI*>(m_zoneList->GetItemAt(static_cast<int>(i)));
            if (!tile)
                tile = AddTile(m_zoneList, QStringLiteral("1"));
            FillTile(tile, zones[i]);
        }
    }
    if (m_recentZoneList) {
        int k = 0;
        // Recent ids missing from the zones are skipped without using a tile, so k counts only
        // shown entries. For example, recents 4, 9 and 2 with 9 unknown fill tiles 0 and 1.
        for (int32_t id : m_launcher.RecentZones()) {
            const ZoneInfo* zone = findZone(zones, id);
            if (!zone)
                continue;
            auto* tile = dynamic_cast<CZoneItemUI*>(m_recentZoneList->GetItemAt(k++));
            if (!tile)
                tile = AddTile(m_recentZoneList, QStringLiteral("2"));
            FillTile(tile, *zone);
        }
    }
    // The answer comes back as kZoneStateReady and reaches OnZoneStateDone, which repaints the
    // state dots on both lists.
    m_launcher.QueueZoneStateQuery();
}

void CMainWnd::RefreshZoneList(dui::CTileLayoutUI* list, const std::vector<ZoneInfo>& zones) {
    if (!list)
        return;
    // Tiles are matched to zones by the id in their tag, not by position. A tile whose id is no
    // longer listed keeps its old look.
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* tile = dynamic_cast<CZoneItemUI*>(list->GetItemAt(i));
        const ZoneInfo* zone =
            tile ? findZone(zones, static_cast<int32_t>(tile->GetTag())) : nullptr;
        if (zone)
            FillTile(tile, *zone);
    }
}

void CMainWnd::SelectZone(int32_t id) {
    // The pending id is set even for an unknown zone, but the launcher and the current-zone label
    // change only for a listed one.
    m_selectedZoneId = id;
    std::vector<ZoneInfo> zones = m_launcher.Zones();
    const ZoneInfo* zone = findZone(zones, id);
    if (!zone)
        return;
    m_launcher.SetZone(zone->realid, zone->id, zone->name);
    if (m_currentZone)
        m_currentZone->SetText(toQString(zone->name));
}

void CMainWnd::OnZoneEvent(dui::TEventUI& event) {
    if (!event.pSender)
        return;
    auto id = static_cast<int32_t>(event.pSender->GetTag());
    // A click only moves the highlight to the clicked tile on both lists. A double click commits
    // the zone like the OK button and leaves the zone page.
    if (event.Type == dui::UIEVENT_BUTTONUP) {
        platform::system().debugOutput(String::format(u"OnClickZone %d\n", id).toUtf8());
        m_selectedZoneId = id;
        std::vector<ZoneInfo> zones = m_launcher.Zones();
        RefreshZoneList(m_zoneList, zones);
        RefreshZoneList(m_recentZoneList, zones);
    } else if (event.Type == dui::UIEVENT_DBLCLICK) {
        platform::system().debugOutput(String::format(u"OnDClickZone %d\n", id).toUtf8());
        SelectZone(id);
        ShowPage(0);
        KillTimer(kZoneStateTimer);
    }
}
