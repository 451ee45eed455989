// The main window, its zone page and the settings dialog, driven by control name against
// the real main logic, which fetches from the loopback test server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "PatchFixture.h"
#include "TestServer.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/MainLogic.h"
#include "launcher/Paths.h"
#include "ui/CMainWnd.h"
#include "ui/CZoneItemUI.h"
#include "ui/SettingDialog.h"
#include "ui/toolkit/CComboUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CTileLayoutUI.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Processes events until pred holds; false after the limit.
bool waitUntil(const std::function<bool()>& pred, int ms = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// The server list of the tests: zones as (id, realid, name, suffix), all on one patch key.
std::string serverList(const std::string& base,
                       const std::vector<std::tuple<int, int, std::string, std::string>>& zones) {
    std::string xml =
        "<serverlist><config gametype=\"45\"/>"
        "<version index=\"p1\" addr=\"" +
        base +
        "\" reserve=\"\" path=\"zone1\"/>"
        "<login index=\"l1\"><dx addr=\"10.0.0.1\" port=\"7000\"/>"
        "<wt addr=\"10.0.0.2\" port=\"7001\"/></login><gameserver default=\"1\"/>"
        "<vkserver addr=\"" +
        base +
        "\" port=\"80\"/>"
        "<chatimageserver addr=\"chat.example\" port=\"8080\"/>";
    for (const auto& [id, realid, name, suffix] : zones) {
        xml += "<zone name=\"" + String::fromUtf8(name).toAnsi() + "\" suffix=\"" +
               String::fromUtf8(suffix).toAnsi() + "\" patch=\"p1\" login=\"l1\" id=\"" +
               std::to_string(id) + "\" realid=\"" + std::to_string(realid) + "\"/>";
    }
    return xml + "</serverlist>";
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TestServer>(fx.root().path() + "/patch");
        std::string sources = server->address() + ",srv;" + server->address() + ",srv";
        ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
        ::setenv("VELKA2_NEWS_URL", "", 1);  // the browser engine stays off
        SetExeDirForTesting(fx.installDir());
        ASSERT_EQ(::chdir(fx.installPath("").c_str()), 0);
        setZones({{1, 101, "龍城", ""}, {2, 102, "雪原", "新"}});
        fx.PublishVersionText("v1");
        fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}}, false, true, false);
        fx.PublishFileList("zone1", {"data/a.pak"});
        game = fx.installPath("bin/win64_dx11_release/velka2.exe");
        fs::create_directories(fs::path(game).parent_path());
        std::ofstream(game) << "#!/bin/sh\nexit 0\n";
        fs::permissions(game, fs::perms::owner_all);
    }

    void TearDown() override {
        queue.setWakeUp(nullptr);
        if (main)
            delete main.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        logic.reset();
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    }

    void setZones(const std::vector<std::tuple<int, int, std::string, std::string>>& zones) {
        server->setContent("/srv/velka2.slist", serverList(server->address(), zones));
    }

    // The window as start-up makes it; messages from the workers arrive as queued calls.
    void open(bool waitForList = true) {
        logic = std::make_unique<MainLogic>(
            MainLogic::Options{{fx.installDir(), restarted, true}, String(), 0, std::string()},
            &queue);
        main = new CMainWnd(*logic);
        queue.setWakeUp([this] {
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    while (auto item = queue.take(std::chrono::milliseconds(0))) {
                        if (main && main->HandleFrontEndItem(*item))
                            closed = true;
                    }
                },
                Qt::QueuedConnection);
        });
        ASSERT_TRUE(main->Create(nullptr, QStringLiteral("Velka2")));
        main->ShowWindow();
        if (waitForList) {
            ASSERT_TRUE(waitUntil([&] { return button("StartGameBtn")->isEnabled(); }));
        }
    }

    dui::CControlUI* control_(const char* name) {
        return main->FindControl(QString::fromLatin1(name));
    }
    dui::CButtonUI* button(const char* name) {
        return main->FindControl<dui::CButtonUI>(QString::fromLatin1(name));
    }
    void click(const char* name) {
        dui::CControlUI* c = control_(name);
        ASSERT_NE(c, nullptr) << name;
        QTest::mouseClick(c, Qt::LeftButton);
    }
    dui::CTileLayoutUI* tiles(const char* list) {
        return main->FindControl<dui::CTileLayoutUI>(QString::fromLatin1(list));
    }
    CZoneItemUI* tile(const char* list, int i) {
        return dynamic_cast<CZoneItemUI*>(tiles(list)->GetItemAt(i));
    }
    int page() { return main->FindControl<dui::CTabLayoutUI>(QStringLiteral("Tab"))->GetCurSel(); }
    bool actionsEnabled() {
        return button("StartGameBtn")->isEnabled() && button("ChangeZoneBtn")->isEnabled() &&
               button("GameRepairBtn")->isEnabled();
    }
    bool actionsDisabled() {
        return !button("StartGameBtn")->isEnabled() && !button("ChangeZoneBtn")->isEnabled() &&
               !button("GameRepairBtn")->isEnabled();
    }
    std::string config() { return readFile(fx.installPath("config.ini")); }

    // Answers the next message box with OK or Cancel, whenever it comes, and records its text.
    void answerNextBox(bool ok) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [this, ok, poll] {
            auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            boxTexts.push_back(box->text().toStdString());
            boxCaption = box->windowTitle().toStdString();
            box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        poll->start(20);
    }

    // Holds the game's file open from another process, as a running game does.
    void holdGame() {
        std::string line = "exec sleep 60 3<'" + game + "'";
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        ASSERT_EQ(
            posix_spawn(&holder, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        ASSERT_TRUE(waitUntil([&] { return logic->IsGameRunning(); }));
    }

    bool restarted = false;
    PatchFixture fx;
    std::unique_ptr<TestServer> server;
    FrontEndQueue queue;
    std::unique_ptr<MainLogic> logic;
    QPointer<CMainWnd> main;
    bool closed = false;
    std::string game;
    pid_t holder = -1;
    std::vector<std::string> boxTexts;
    std::string boxCaption;
};

TEST_F(MainWindowTest, ServerListEnablesTheButtonsAndReturnStartsTheUpdateAndTheGame) {
    open(false);
    EXPECT_TRUE(actionsDisabled());
    EXPECT_EQ(main->size().width() <= 1780, true);
    ASSERT_TRUE(waitUntil([&] { return actionsEnabled(); }));
    EXPECT_EQ(main->FindControl<dui::CLabelUI>(QStringLiteral("CurrentZone"))->GetText(),
              QString::fromUtf8("龍城"));
    EXPECT_EQ(main->FindControl<dui::CLabelUI>(QStringLiteral("version"))->GetText(),
              QString::fromUtf8("客戶端版本號：未知"));
    EXPECT_NE(config().find("zonetype=0"), std::string::npos) << config();

    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_TRUE(actionsDisabled());
    ASSERT_TRUE(waitUntil([&] { return closed && (!main || main->IsClosed()); }, 60000));
    logic->Shutdown();
    EXPECT_EQ(logic->pendingStart().file, String(u"velka2.exe"));
    EXPECT_NE(config().find("loginaddress=10.0.0.1"), std::string::npos) << config();
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
}

TEST_F(MainWindowTest, RunningGameIsAskedAboutWithOkAndCancel) {
    open();
    holdGame();
    answerNextBox(false);
    click("StartGameBtn");
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "檢測到velka2.exe進程正在運行，直接啟動嗎？");
    EXPECT_EQ(boxCaption, "velka2");
    EXPECT_TRUE(actionsEnabled());
    EXPECT_LT(logic->GetSnapshot().state, MainLogic::kUpdateBegun) << "no update";
    EXPECT_FALSE(closed);

    answerNextBox(true);
    click("StartGameBtn");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(logic->pendingStart().file, String(u"velka2.exe"));
    EXPECT_EQ(config().find("loginaddress"), std::string::npos) << "no update, no login data";
}

TEST_F(MainWindowTest, RestartedLauncherStartsOnceEvenWhenTheListFails) {
    restarted = true;
    server->setFault("/srv/velka2.slist", TestServer::Fault::answer(404));
    answerNextBox(true);
    open(false);
    ASSERT_TRUE(waitUntil([&] { return !boxTexts.empty(); }, 120000));
    EXPECT_EQ(boxTexts[0], "請選擇遊戲區後再點開始遊戲");
    EXPECT_TRUE(actionsEnabled()) << "a refused start enables the buttons";
    // A second 6025 does not run the start again.
    main->OnServerListDone(0, 0);
    QTest::qWait(300);
    EXPECT_EQ(boxTexts.size(), 1u);
}

TEST_F(MainWindowTest, ZonePageClickCancelDoubleClickAndOk) {
    setZones({{1, 101, "龍城", ""},
              {2, 102, "雪原", "新"},
              {3, 103, "沙海", ""},
              {3, 104, "重名", ""},
              {5, 105, "北境", ""}});
    open();
    std::string before = config();
    ASSERT_EQ(tiles("ZoneList")->GetCount(), 5);
    // A fifth zone wraps into a second row below the first.
    EXPECT_EQ(tile("ZoneList", 4)->x(), tile("ZoneList", 0)->x());
    EXPECT_GT(tile("ZoneList", 4)->y(), tile("ZoneList", 0)->y());
    EXPECT_EQ(tile("ZoneList", 1)->GetSuffix(), QString::fromUtf8("新"));
    EXPECT_EQ(tiles("RecentZoneList")->GetCount(), 1);

    click("ChangeZoneBtn");
    EXPECT_EQ(page(), 1);
    QTest::mouseClick(tile("ZoneList", 1), Qt::LeftButton);
    EXPECT_EQ(main->selectedZoneId(), 2);
    EXPECT_TRUE(tile("ZoneList", 1)->IsSelected());
    EXPECT_EQ(config(), before) << "a click saves nothing";
    // Two zones with id 3: after the click's refresh both tiles show the first.
    EXPECT_EQ(tile("ZoneList", 3)->GetText(), QString::fromUtf8("沙海"));
    click("SelectZoneCancelBtn");
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(main->selectedZoneId(), 1);

    click("ChangeZoneBtn");
    QTest::mouseDClick(tile("ZoneList", 3), Qt::LeftButton);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(main->FindControl<dui::CLabelUI>(QStringLiteral("CurrentZone"))->GetText(),
              QString::fromUtf8("沙海"));
    EXPECT_NE(config().find("zone=103"), std::string::npos) << config();
    EXPECT_NE(config().find("selectzone=3"), std::string::npos) << config();

    click("ChangeZoneBtn");
    click("SelectZoneOkBtn");
    EXPECT_EQ(page(), 0);
    EXPECT_NE(config().find("selectzone=3"), std::string::npos) << "OK without a click keeps it";
    EXPECT_EQ(logic->GetSnapshot().selectedZone, 3);
}

TEST_F(MainWindowTest, ZoneStatesDrawTheDotsAndTilesAreNeverRemoved) {
    server->setContent("/getzonestate",
                       "{\"zonestate\":[{\"zoneid\":101,\"state\":1},{\"zoneid\":102,\"state\":3},"
                       "{\"zoneid\":103,\"state\":6}]}");
    setZones({{1, 101, "龍城", ""}, {2, 102, "雪原", ""}, {3, 103, "沙海", ""}});
    open();
    ASSERT_TRUE(waitUntil([&] { return !tile("ZoneList", 0)->GetStateImage().isEmpty(); }));
    EXPECT_EQ(tile("ZoneList", 0)->GetStateImage(), QStringLiteral("greenstate.png"));
    EXPECT_EQ(tile("ZoneList", 1)->GetStateImage(), QStringLiteral("redstate.png"));
    EXPECT_EQ(tile("ZoneList", 2)->GetStateImage(), QString()) << "state 6 shows no dot";
    EXPECT_EQ(tile("RecentZoneList", 0)->GetStateImage(), QStringLiteral("greenstate.png"));

    setZones({{1, 101, "龍城", ""}});
    logic->BeginServerListDownload();
    ASSERT_TRUE(
        waitUntil([&] { return tile("ZoneList", 1) && tiles("ZoneList")->GetCount() == 3; }));
    QTest::qWait(300);
    EXPECT_EQ(tiles("ZoneList")->GetCount(), 3);
    EXPECT_EQ(tile("ZoneList", 2)->GetText(), QString::fromUtf8("沙海"));
}

TEST_F(MainWindowTest, NetworkEntryCodesFromOutside) {
    open();
    struct Case {
        int64_t code;
        const char* entrytype;  // nullptr: not written
        bool saved;
    } cases[] = {{4, nullptr, false},
                 {-1, nullptr, false},
                 {0, nullptr, true},
                 {1, "entrytype=0", true},
                 {3, "entrytype=1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fs::remove(fx.installPath("config.ini"));
        queue.post(FrontEnd::kNetworkEntry, c.code, 0);
        QTest::qWait(100);
        std::string ini = config();
        EXPECT_EQ(ini.find("entrytypesave=1") != std::string::npos, c.saved) << ini;
        if (c.entrytype) {
            EXPECT_NE(ini.find(c.entrytype), std::string::npos) << ini;
        }
    }
}

TEST_F(MainWindowTest, SettingsDialogOkCancelAndClose) {
    open();
    // Each run flips both choices; only OK writes them.
    struct Case {
        const char* name;
        const char* closeWith;  // nullptr: Escape
        bool written;
    } cases[] = {{"close", "btn_close", false},
                 {"Escape", nullptr, false},
                 {"OK", "ButtonOK", true},
                 {"close after OK", "btn_close", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool second = logic->GetEntryType();
        std::string before = config();
        QTimer::singleShot(50, [&] {
            SettingDialog* dialog = main->settingDialog();
            ASSERT_NE(dialog, nullptr);
            auto option = [&](const char* name) {
                return dialog->FindControl<dui::COptionUI>(QString::fromLatin1(name));
            };
            EXPECT_EQ(option("wt_btn")->IsSelected(), second);
            EXPECT_EQ(option("dx_btn")->IsSelected(), !second);
            QTest::mouseClick(option(second ? "dx_btn" : "wt_btn"), Qt::LeftButton);
            QTest::mouseClick(option("screen_style"), Qt::LeftButton);
            if (c.closeWith)
                QTest::mouseClick(dialog->FindControl(QString::fromLatin1(c.closeWith)),
                                  Qt::LeftButton);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        click("GameSettingBtn");
        EXPECT_TRUE(waitUntil([&] { return main->settingDialog() == nullptr; }));
        if (c.written) {
            EXPECT_NE(config().find("entrytype=1"), std::string::npos) << config();
            EXPECT_NE(config().find("entrytypesave=1"), std::string::npos) << config();
        } else {
            EXPECT_EQ(config(), before);
        }
    }
}

TEST(SettingDialogTest, ResolutionsFromDisplayModes) {
    using M = platform::DisplayMode;
    std::vector<M> modes = {{1024, 768, 32, 60},  {1920, 1080, 16, 60}, {1280, 1024, 32, 60},
                            {1920, 1080, 32, 75}, {1920, 1080, 32, 60}, {800, 600, 32, 60},
                            {1280, 720, 32, 60}};
    auto sizes = SettingDialog::Resolutions(modes);
    std::vector<SettingDialog::Resolution> expected = {{1920, 1080}, {1280, 1024}};
    EXPECT_EQ(sizes, expected) << "1024 x 768 is not offered; 1280 x 720 is below 768";
    EXPECT_TRUE(SettingDialog::Resolutions({{1024, 768, 32, 60}}).empty());
}

}  // namespace
