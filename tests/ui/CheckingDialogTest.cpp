// The repair checker's window, opened by the main window's repair button: its rows, result
// pages and repair button over the real checks, and closing it while a check runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "MainWindowFixture.h"
#include "launcher/checker/CheckList.h"
#include "ui/CheckingDialog.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/CProgressUI.h"

namespace {

class CheckingDialogTest : public MainWindowFixture {
protected:
    // The served pack installed as it is, or with one payload byte changed.
    void installPack(bool damaged) {
        // overwrite_existing lets a pack from an earlier call be replaced; DamageOneEntry changes
        // one byte, so the local check finds one error.
        std::filesystem::create_directories(fx.installPath("data"));
        std::filesystem::copy_file(fx.patchPath("zone1/data/a.pak"), fx.installPath("data/a.pak"),
                                   std::filesystem::copy_options::overwrite_existing);
        if (damaged)
            PatchFixture::DamageOneEntry(fx.installPath("data/a.pak"));
    }

    // Null when there is no main window, or when the main window reports no dialog, which is the
    // state withChecker waits for after closing.
    CheckingDialog* dialog() { return main ? main->checkingDialog() : nullptr; }
    template <typename T = dui::CControlUI>
    T* part(const QString& name) {
        // EXPECT rather than ASSERT: a missing control is reported with its name, and null comes
        // back to the caller.
        T* control = dialog()->FindControl<T>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    // False for a missing control, without using the null pointer.
    bool shown(const QString& name) { return part(name) && part(name)->isVisible(); }
    QString rowText(int row) {
        return part<dui::CLabelUI>(QStringLiteral("state_txt_%1").arg(row))->GetText();
    }
    QString rowAnimation(int row) {
        return part<dui::CGifAnimUI>(QStringLiteral("state_gif_%1").arg(row))->GetAnimation();
    }
    int resultPage() { return part<dui::CTabLayoutUI>(QStringLiteral("TabResult"))->GetCurSel(); }
    bool spinning(const char* name) {
        return part<dui::CGifAnimUI>(QString::fromLatin1(name))->IsPlaying();
    }
    bool finished() {
        // Both must hold, so that later checks see the final result page and not the in-progress
        // one.
        return dialog()->list().finished() && resultPage() != CheckList::kInProgress;
    }
    void click(const QString& name) { QTest::mouseClick(part(name), Qt::LeftButton); }
    // The dialog as a player sees it, under build/screenshots/.
    void shoot(const char* file) {
        // mkpath creates the screenshot folder and any missing parents before saving.
        QDir().mkpath(QStringLiteral(VELKA2_SCREENSHOT_DIR));
        EXPECT_TRUE(dialog()->grab().save(QStringLiteral(VELKA2_SCREENSHOT_DIR "/%1").arg(file)));
    }

    // Clicks the main window's repair button and runs body inside the dialog's modal run;
    // returns when the dialog has closed (body's own way, or closed here after it).
    void withChecker(const std::function<void()>& body) {
        // Queued with a zero timer because the click below enters the dialog's modal run and
        // returns only when the dialog closes; the timer fires inside that run. If body leaves the
        // dialog open, Close(2) ends the run so the click can return.
        QTimer::singleShot(0, [&] {
            if (waitUntil([&] { return dialog() && dialog()->isVisible(); }))
                body();
            else
                ADD_FAILURE() << "the checking dialog did not open";
            if (dialog())
                dialog()->Close(2);
        });
        MainWindowFixture::click("GameRepairBtn");
        // Runs after the modal run has returned.
        EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    }
};

TEST_F(CheckingDialogTest, DamagedPackIsFoundAndTheRepairButtonMendsItThroughTheUpdate) {
    installPack(true);
    open();
    withChecker([&] {
        EXPECT_EQ(dialog()->GetWindowClassName(), QStringLiteral("Launcher_CheckingWnd"));
        // The window must keep its class name and its 641 by 378 skin size.
        EXPECT_EQ(dialog()->SkinSize(), QSize(641, 378));
        EXPECT_TRUE(shown(QStringLiteral("Start")));
        for (int row = 0; row < 5; ++row) {
            EXPECT_FALSE(shown(QStringLiteral("state_txt_%1").arg(row))) << row;
            EXPECT_FALSE(shown(QStringLiteral("repair_btn_%1").arg(row))) << row;
        }
        EXPECT_FALSE(spinning("checking_gif")) << "a hidden page's animation rests";
        shoot("checking_before.png");

        // Starting a check hides the start button and shows the in-progress page.
        click(QStringLiteral("Start"));
        EXPECT_FALSE(shown(QStringLiteral("Start")));
        EXPECT_EQ(resultPage(), CheckList::kInProgress);
        // Up to 60000 ms for every check to finish.
        ASSERT_TRUE(waitUntil([&] { return finished(); }, 60000));
        EXPECT_EQ(resultPage(), CheckList::kProblems);
        EXPECT_EQ(part<dui::CProgressUI>(QStringLiteral("progress"))->GetValue(), 100);
        // The first three rows report passed checks, with the correct mark and no repair button.
        const char* passed[] = {"已經安裝vs運行時庫", "DirectX11版本正常", "更新服務器連接正常"};
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(rowText(row), QString::fromUtf8(passed[row]));
            EXPECT_EQ(rowAnimation(row), QString::fromUtf8("列表正確.gif"));
            EXPECT_TRUE(shown(QStringLiteral("state_gif_%1").arg(row)));
            EXPECT_FALSE(shown(QStringLiteral("repair_btn_%1").arg(row)));
        }
        // Row 3 reports the one damaged file and offers a repair; row 4 stays hidden.
        EXPECT_EQ(rowText(3), QString::fromUtf8("分析完成。1個文件錯誤，點擊解決按鈕修復。"));
        EXPECT_EQ(rowAnimation(3), QString::fromUtf8("列表異常.gif"));
        EXPECT_TRUE(shown(QStringLiteral("repair_btn_3")));
        EXPECT_FALSE(shown(QStringLiteral("state_txt_4")));
        // The count on the page that is shown, whichever label of the name the lookup finds.
        for (auto* label :
             dialog()->findChildren<dui::CLabelUI*>(QStringLiteral("NumOfErrorResult")))
            EXPECT_EQ(label->GetText(), QStringLiteral("1"));
        EXPECT_FALSE(spinning("checking_gif"));
        shoot("checking_after.png");

        // Clicking row 3's button is expected to close the dialog and start the update that is
        // checked below.
        click(QStringLiteral("repair_btn_3"));
    });
    // The repair is the start button's path: the update fetches the damaged entry again and
    // the game starts.
    ASSERT_TRUE(waitUntil([&] { return closed; }, 60000));
    logic->Shutdown();
    // The update leaves velka2.exe as the program to start.
    EXPECT_EQ(logic->pendingStart().file, String(u"velka2.exe"));
    // After the repair, the installed pack reads the same as the served one.
    EXPECT_EQ(PatchFixture::ReadPack(fx.installPath("data/a.pak")),
              PatchFixture::ReadPack(fx.patchPath("zone1/data/a.pak")));
}

TEST_F(CheckingDialogTest, TwoFailedChecksShowTwoRepairButtonsOfWhichOnlyTheLocalOneActs) {
    installPack(true);
    open();
    // A 404 for the patch server's file list fails the server row too, so two checks fail.
    server->setFault("/zone1/velka2.flist", TestServer::Fault::answer(404));
    withChecker([&] {
        click(QStringLiteral("Start"));
        ASSERT_TRUE(waitUntil([&] { return finished(); }, 60000));
        EXPECT_EQ(resultPage(), CheckList::kProblems);
        for (auto* label :
             dialog()->findChildren<dui::CLabelUI*>(QStringLiteral("NumOfErrorResult")))
            EXPECT_EQ(label->GetText(), QStringLiteral("2"));
        EXPECT_EQ(rowText(2), QString::fromUtf8("更新服務器1不能正常下載"));
        EXPECT_EQ(rowAnimation(2), QString::fromUtf8("列表異常.gif"));
        EXPECT_TRUE(shown(QStringLiteral("repair_btn_2")));
        EXPECT_TRUE(shown(QStringLiteral("repair_btn_3")));
        // The patch server's row has nothing to repair: its button leaves the dialog open.
        click(QStringLiteral("repair_btn_2"));
        QTest::qWait(200);
        EXPECT_FALSE(dialog()->IsClosed());
        // The state staying below kUpdateBegun shows that no update began.
        EXPECT_LT(logic->GetSnapshot().state, MainLogic::kUpdateBegun);
    });
    // The main window is neither closed nor left disabled.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(actionsEnabled());
}

TEST_F(CheckingDialogTest, IntactInstallationShowsTheNoProblemPageAndEachOpeningStartsAfresh) {
    installPack(false);
    open();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        withChecker([&] {
            EXPECT_TRUE(shown(QStringLiteral("Start")));
            // current -1 shows that no row was carried over from the last opening.
            EXPECT_EQ(dialog()->list().current(), -1);
            click(QStringLiteral("Start"));
            ASSERT_TRUE(waitUntil([&] { return finished(); }, 60000));
            EXPECT_EQ(resultPage(), CheckList::kNoProblem);
            EXPECT_EQ(rowText(3), QString::fromUtf8("本地文件正常"));
            for (int row = 0; row < 4; ++row) {
                EXPECT_EQ(rowAnimation(row), QString::fromUtf8("列表正確.gif")) << row;
                EXPECT_FALSE(shown(QStringLiteral("repair_btn_%1").arg(row))) << row;
            }
            // Escape closes the dialog, which ends withChecker's modal run.
            QTest::keyClick(dialog(), Qt::Key_Escape);
        });
    }
    EXPECT_TRUE(actionsEnabled()) << "the main window goes on as before";
    EXPECT_FALSE(closed);
}

TEST_F(CheckingDialogTest, ClosingWhileACheckRunsEndsItWithoutAHang) {
    installPack(false);
    const std::string pack = readFile(fx.installPath("data/a.pak"));
    // The patch server's list never finishes: the file server check waits on it.
    server->setFault("/zone1/velka2.flist", TestServer::Fault::stall(0));
    struct Case {
        const char* name;
        bool byMainWindow;
    } cases[] = {{"the dialog's close button", false}, {"the main window closing", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        withChecker([&] {
            click(QStringLiteral("Start"));
            // Row 2 must be current and its list request must have reached the server, so the
            // close lands while that check is held.
            ASSERT_TRUE(waitUntil([&] {
                return dialog()->list().current() == 2 &&
                       server->requestCount("/zone1/velka2.flist") > 0;
            }));
            EXPECT_EQ(rowAnimation(2), QStringLiteral("checking.gif"));
            EXPECT_TRUE(shown(QStringLiteral("checking_gif")));
            EXPECT_TRUE(spinning("checking_gif"));
            EXPECT_TRUE(spinning("state_gif_2"));
            if (!c.byMainWindow)
                shoot("checking_during.png");
            if (c.byMainWindow)
                MainWindowFixture::click("btn_close");
            else
                click(QStringLiteral("btn_close"));
        });
        // Closing during a check must leave the installed pack as it was.
        EXPECT_EQ(readFile(fx.installPath("data/a.pak")), pack);
        if (c.byMainWindow) {
            EXPECT_TRUE(waitUntil([&] { return !main || main->IsClosed(); }));
        } else {
            EXPECT_TRUE(actionsEnabled());
        }
        // Frees the held answer so its worker returns before TearDown, and the next case calls
        // open() afresh.
        server->releaseStalls();
        TearDown();
    }
}

}  // namespace
