// The main window, its zone page and the settings dialog, driven by control name against
// the real main logic, which fetches from the loopback test server.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "MainWindowFixture.h"
#include "ui/CZoneItemUI.h"
#include "ui/SettingDialog.h"
#include "ui/toolkit/CComboUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CTileLayoutUI.h"

namespace fs = std::filesystem;

namespace {

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, ServerListEnablesTheButtonsAndReturnStartsTheUpdateAndTheGame) {
    // open(false) returns before the list arrives, so the buttons start disabled and the width is
    // checked on the window as first shown.
    open(false);
    EXPECT_TRUE(actionsDisabled());
    // The window is no wider than the skin's 1780 pixels.
    EXPECT_EQ(main->size().width() <= 1780, true);
    ASSERT_TRUE(waitUntil([&] { return actionsEnabled(); }));
    EXPECT_EQ(main->FindControl<dui::CLabelUI>(QStringLiteral("CurrentZone"))->GetText(),
              QString::fromUtf8("龍城"));
    EXPECT_EQ(main->FindControl<dui::CLabelUI>(QStringLiteral("version"))->GetText(),
              QString::fromUtf8("客戶端版本號：未知"));
    // Before any update the config already records zonetype=0.
    EXPECT_NE(config().find("zonetype=0"), std::string::npos) << config();

    // Return acts as the start button: the buttons go disabled at once, then the update runs and
    // the window closes, with up to 60 s allowed.
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_TRUE(actionsDisabled());
    ASSERT_TRUE(waitUntil([&] { return closed && (!main || main->IsClosed()); }, 60000));
    // After Shutdown the start is recorded as pending, the login address from the list is in the
    // config, and the installed pack equals the published one.
    logic->Shutdown();
    EXPECT_EQ(logic->pendingStart().file, String(u"velka2.exe"));
    EXPECT_NE(config().find("loginaddress=10.0.0.1"), std::string::npos) << config();
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
}

// With the game held, a start first asks. Cancel leaves the buttons enabled and the state before
// kUpdateBegun; OK starts at once, without an update.
TEST_F(MainWindowTest, RunningGameIsAskedAboutWithOkAndCancel) {
    open();
    holdGame();
    answerNextBox(false);
    click("StartGameBtn");
    // click returns only after the box was answered, since the timer answers it inside the modal
    // loop the click opens.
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
    // Because OK skips the update, no login address reaches the config.
    EXPECT_EQ(config().find("loginaddress"), std::string::npos) << "no update, no login data";
}

TEST_F(MainWindowTest, RestartedLauncherStartsOnceEvenWhenTheListFails) {
    restarted = true;
    // The list answers 404, so no zone is known and the restart's own start is refused with a box;
    // the wait allows two minutes for the failed fetches.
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
    // Five zones, two sharing id 3, so the tile page needs a second row.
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
    // The recent list starts with a single tile.
    EXPECT_EQ(tiles("RecentZoneList")->GetCount(), 1);

    click("ChangeZoneBtn");
    // ChangeZoneBtn shows tab page 1 of Tab.
    EXPECT_EQ(page(), 1);
    // A single click only selects the tile; the config stays as it was.
    QTest::mouseClick(tile("ZoneList", 1), Qt::LeftButton);
    EXPECT_EQ(main->selectedZoneId(), 2);
    EXPECT_TRUE(tile("ZoneList", 1)->IsSelected());
    EXPECT_EQ(config(), before) << "a click saves nothing";
    // Two zones with id 3: after the click's refresh both tiles show the first.
    EXPECT_EQ(tile("ZoneList", 3)->GetText(), QString::fromUtf8("沙海"));
    // Cancel returns to page 0 and drops the selection, back to zone 1.
    click("SelectZoneCancelBtn");
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(main->selectedZoneId(), 1);

    click("ChangeZoneBtn");
    // A double click chooses and saves at once: tile 3 has id 3 and realid 103, so the config gets
    // zone=103 and selectzone=3.
    QTest::mouseDClick(tile("ZoneList", 3), Qt::LeftButton);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(main->FindControl<dui::CLabelUI>(QStringLiteral("CurrentZone"))->GetText(),
              QString::fromUtf8("沙海"));
    EXPECT_NE(config().find("zone=103"), std::string::npos) << config();
    EXPECT_NE(config().find("selectzone=3"), std::string::npos) << config();

    click("ChangeZoneBtn");
    // OK with no new click keeps the zone chosen before.
    click("SelectZoneOkBtn");
    EXPECT_EQ(page(), 0);
    EXPECT_NE(config().find("selectzone=3"), std::string::npos) << "OK without a click keeps it";
    EXPECT_EQ(logic->GetSnapshot().selectedZone, 3);
}

TEST_F(MainWindowTest, ZoneStatesDrawTheDotsAndTilesAreNeverRemoved) {
    // The state answer is keyed by realid: 101 has state 1, 102 state 3, 103 state 6.
    server->setContent("/getzonestate",
                       "{\"zonestate\":[{\"zoneid\":101,\"state\":1},{\"zoneid\":102,\"state\":3},"
                       "{\"zoneid\":103,\"state\":6}]}");
    setZones({{1, 101, "龍城", ""}, {2, 102, "雪原", ""}, {3, 103, "沙海", ""}});
    open();
    // States arrive after the list, so the test waits for the first dot.
    ASSERT_TRUE(waitUntil([&] { return !tile("ZoneList", 0)->GetStateImage().isEmpty(); }));
    EXPECT_EQ(tile("ZoneList", 0)->GetStateImage(), QStringLiteral("greenstate.png"));
    EXPECT_EQ(tile("ZoneList", 1)->GetStateImage(), QStringLiteral("redstate.png"));
    EXPECT_EQ(tile("ZoneList", 2)->GetStateImage(), QString()) << "state 6 shows no dot";
    // The recent tile for zone 101 takes the same dot as its zone tile.
    EXPECT_EQ(tile("RecentZoneList", 0)->GetStateImage(), QStringLiteral("greenstate.png"));

    // A shorter list is fetched again; all three tiles stay, and the extra 300 ms checks that none
    // is removed later.
    setZones({{1, 101, "龍城", ""}});
    logic->BeginServerListDownload();
    ASSERT_TRUE(
        waitUntil([&] { return tile("ZoneList", 1) && tiles("ZoneList")->GetCount() == 3; }));
    QTest::qWait(300);
    EXPECT_EQ(tiles("ZoneList")->GetCount(), 3);
    EXPECT_EQ(tile("ZoneList", 2)->GetText(), QString::fromUtf8("沙海"));
}

TEST_F(MainWindowTest, NetworkEntryCodesFromOutside) {
    // Each code is posted from outside the window as a kNetworkEntry item, with config.ini removed
    // first. Codes 4 and -1 write nothing, 0 marks the choice saved without writing a type, 1
    // saves entrytype=0 and 3 saves entrytype=1.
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
        // 100 ms lets the wake-up drain the item and the window write the config.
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
        // Read anew on each run, so after OK the next run flips the entry type back.
        bool second = logic->GetEntryType();
        std::string before = config();
        // The timer fires inside the click's modal dialog. It checks that the two entry options
        // match the current type, flips that type and the screen option, then closes by the named
        // button or by Escape.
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
        // Waits until the window has dropped its dialog. Only the OK run changes the config, and
        // it writes entrytype=1 because the two runs before it left the type at 0.
        EXPECT_TRUE(waitUntil([&] { return main->settingDialog() == nullptr; }));
        if (c.written) {
            EXPECT_NE(config().find("entrytype=1"), std::string::npos) << config();
            EXPECT_NE(config().find("entrytypesave=1"), std::string::npos) << config();
        } else {
            EXPECT_EQ(config(), before);
        }
    }
}

// Of these modes only 1920x1080 and 1280x1024 are offered. 1024x768, 800x600 and 1280x720 are left
// out, and 1920x1080, which appears three times, is listed once.
TEST(SettingDialogTest, ResolutionsFromDisplayModes) {
    using M = platform::DisplayMode;
    std::vector<M> modes = {{1024, 768, 32, 60},  {1920, 1080, 16, 60}, {1280, 1024, 32, 60},
                            {1920, 1080, 32, 75}, {1920, 1080, 32, 60}, {800, 600, 32, 60},
                            {1280, 720, 32, 60}};
    auto sizes = SettingDialog::Resolutions(modes);
    std::vector<SettingDialog::Resolution> expected = {{1920, 1080}, {1280, 1024}};
    EXPECT_EQ(sizes, expected) << "1024 x 768 is not offered; 1280 x 720 is below 768";
    // A single 1024x768 mode yields no sizes.
    EXPECT_TRUE(SettingDialog::Resolutions({{1024, 768, 32, 60}}).empty());
}

}  // namespace
