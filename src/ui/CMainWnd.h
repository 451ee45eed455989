#pragma once

#include <QPointer>

#include "launcher/FrontEndQueue.h"
#include "launcher/update/ZoneInfo.h"
#include "ui/DuiDialog.h"
#include "ui/toolkit/CWebBrowserEventHandler.h"

class CheckingDialog;
class CZoneItemUI;
class LauncherControl;
class SettingDialog;

namespace dui {
class CButtonUI;
class CLabelUI;
class CProgressUI;
class CTabLayoutUI;
class CTileLayoutUI;
class CWebBrowserUI;
}  // namespace dui

// The launcher's main window: news, the current zone and the zone page, progress with the
// detail line, the client's version, start, settings, repair and the publisher's links. It
// does no update work itself: it calls the launcher and reacts to what the workers post.
class CMainWnd : public dui::DuiDialog, public dui::CWebBrowserEventHandler {
public:
    explicit CMainWnd(LauncherControl& launcher);
    ~CMainWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("Launcher_MainWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("Main_dlg.xml"); }
    dui::CControlUI* CreateControl(const QString& kind) override;

    // One item the launcher's workers posted, on the UI thread; true when it was the close
    // that ends the run with a process start.
    bool HandleFrontEndItem(const FrontEndQueue::Item& item);
    void OnServerListDone(int64_t succeeded, int64_t source);
    void OnNetworkEntry(int64_t code);
    void OnZoneStateDone();
    // Closes every open dialog, this window included, oldest first, each with result 2.
    void CloseAll();

    bool CanClose() override;
    void OnTimer(int id) override;
    void NewWindow(dui::CWebBrowserUI* browser, const QUrl& url, bool* cancel) override;

    int32_t selectedZoneId() const { return m_selectedZoneId; }
    SettingDialog* settingDialog() const;
    CheckingDialog* checkingDialog() const;

protected:
    void InitWindow() override;
    void OnSysClose() override { CloseAll(); }
    void OnFinalMessage() override;

private:
    void OnStartGame();
    void OpenSettings();
    void OpenChecker();
    // Runs an auto-deleting dialog modally over this window.
    void RunDialog(dui::DuiDialog* dialog);
    void SetActionButtons(bool enabled);
    void RefreshProgress();
    void ShowPage(int page);
    void BuildZoneLists();
    void RefreshZoneList(dui::CTileLayoutUI* list, const std::vector<ZoneInfo>& zones);
    void SelectZone(int32_t id);
    void FillTile(CZoneItemUI* tile, const ZoneInfo& zone);
    CZoneItemUI* AddTile(dui::CTileLayoutUI* list, const QString& group);
    void OnZoneEvent(dui::TEventUI& event);
    void ShowVersion();

    LauncherControl& m_launcher;
    dui::CWebBrowserUI* m_news = nullptr;
    dui::CProgressUI* m_progress = nullptr;
    dui::CButtonUI* m_startButton = nullptr;
    dui::CButtonUI* m_changeZoneButton = nullptr;
    dui::CButtonUI* m_repairButton = nullptr;
    dui::CLabelUI* m_currentZone = nullptr;
    dui::CLabelUI* m_detail = nullptr;
    dui::CLabelUI* m_progressText = nullptr;
    dui::CTabLayoutUI* m_tab = nullptr;
    QPointer<SettingDialog> m_settingDialog;
    QPointer<CheckingDialog> m_checkingDialog;
    dui::CTileLayoutUI* m_zoneList = nullptr;
    dui::CTileLayoutUI* m_recentZoneList = nullptr;
    int32_t m_selectedZoneId = 0;
    bool m_restartHandled = false;
};
