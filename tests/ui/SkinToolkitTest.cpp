// The skin toolkit and the dialog base with windows built from the real embedded skin.
#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <map>

#include "kernel/TempDir.h"
#include "ui/DuiDialog.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CScrollBarUI.h"
#include "ui/toolkit/CTileLayoutUI.h"
#include "ui/toolkit/SkinArchive.h"

namespace {

// A ZIP archive of the given files, written to path.
void writeZip(const std::string& path, const std::map<std::string, QByteArray>& files) {
    // ZIP_TRUNCATE replaces any older archive at path. The buffer sources neither copy nor free
    // the bytes, so the map must stay alive until zip_close writes them. Each ASSERT only leaves
    // this helper.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : files) {
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The embedded skin's files, to build replacements from.
std::map<std::string, QByteArray> embeddedFiles() {
    // Opens the skin built into the program and copies six named files into a map keyed by name,
    // for tests to alter and zip again.
    dui::SkinArchive skin;
    QString reason;
    EXPECT_TRUE(skin.open(dui::SkinArchive::embeddedBytes(), &reason)) << reason.toStdString();
    std::map<std::string, QByteArray> files;
    for (const char* name : {"Main_dlg.xml", "Setting_dlg.xml", "Check_dlg.xml", "DlgMsgBox.xml",
                             "setting_bg.png", "close_normal.png"})
        files[name] = skin.file(QString::fromLatin1(name));
    return files;
}

// A dialog of the settings layout whose behaviour the tests choose.
class TestDialog : public dui::DuiDialog {
public:
    TestDialog() : dui::DuiDialog(false) {}
    QString GetSkinFile() const override { return QStringLiteral("Setting_dlg.xml"); }
    // Closing is allowed only while allowClose is true.
    bool CanClose() override { return allowClose; }
    bool allowClose = true;
};

class SkinToolkitTest : public ::testing::Test {
protected:
    // Selecting an empty path after each test keeps a replacement chosen by one test out of the
    // next.
    void TearDown() override { dui::SkinArchive::select(QString()); }
    TempDir dir;
};

// Each broken archive is selected in turn. current() stays embedded, and the dialog still finds
// ButtonOK in the embedded settings layout.
TEST_F(SkinToolkitTest, BrokenReplacementSkinFallsBackToTheEmbeddedOne) {
    auto good = embeddedFiles();
    auto badLayout = good;
    // The Label is never closed, so this layout does not parse.
    badLayout["Setting_dlg.xml"] = "<Window size=\"388,203\"><Label name=\"x\"></Window>";
    auto noLayout = good;
    noLayout.erase("Main_dlg.xml");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"not an archive", [](const std::string& p) { std::ofstream(p) << "PK\x03\x04 broken"; }},
        {"empty file", [](const std::string& p) { std::ofstream(p).close(); }},
        {"layout does not parse", [&](const std::string& p) { writeZip(p, badLayout); }},
        {"layout missing", [&](const std::string& p) { writeZip(p, noLayout); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is rewritten on each case.
        std::string path = dir.path() + "/skin.zip";
        c.write(path);
        dui::SkinArchive::select(QString::fromStdString(path));
        EXPECT_TRUE(dui::SkinArchive::current().isEmbedded());
        TestDialog dialog;
        ASSERT_TRUE(dialog.Create(nullptr, QStringLiteral("t")));
        EXPECT_NE(dialog.FindControl(QStringLiteral("ButtonOK")), nullptr);
    }
}

TEST_F(SkinToolkitTest, ReplacementSkinIsUsedAndAMissingControlIsOnlyLogged) {
    auto files = embeddedFiles();
    // The replacement layout has only btn_close and a 300 by 100 size. The dialog takes that size,
    // and FindRequired gives null for ButtonOK instead of failing Create.
    files["Setting_dlg.xml"] =
        "<Window size=\"300,100\" caption=\"0,0,300,30\">"
        "<Button name=\"btn_close\" pos=\"270,0,30,30\"/></Window>";
    std::string path = dir.path() + "/skin.zip";
    writeZip(path, files);
    dui::SkinArchive::select(QString::fromStdString(path));
    EXPECT_FALSE(dui::SkinArchive::current().isEmbedded());
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr, QStringLiteral("t")));
    EXPECT_EQ(dialog.size(), QSize(300, 100));
    EXPECT_EQ(dialog.FindRequired<dui::CButtonUI>(QStringLiteral("ButtonOK")), nullptr);
}

TEST_F(SkinToolkitTest, WindowLargerThanTheScreenIsScaledToFit) {
    // Main_dlg is 1780 by 904. On the smaller offscreen screen the dialog shrinks to fit the
    // available area and keeps that ratio to within 0.01.
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    class Big : public dui::DuiDialog {
    public:
        Big() : dui::DuiDialog(false) {}
        QString GetSkinFile() const override { return QStringLiteral("Main_dlg.xml"); }
    } big;
    ASSERT_TRUE(big.Create(nullptr, QStringLiteral("big")));
    ASSERT_LT(area.width(), 1780) << "the offscreen screen is expected to be small";
    EXPECT_LE(big.width(), area.width());
    EXPECT_LE(big.height(), area.height());
    EXPECT_NEAR(static_cast<double>(big.width()) / big.height(), 1780.0 / 904.0, 0.01);
    // Controls keep their place and proportion inside the smaller window.
    auto* start = big.FindControl(QStringLiteral("StartGameBtn"));
    ASSERT_NE(start, nullptr);
    // Scale() is the factor applied to the layout: the 320-pixel StartGameBtn and the 32-pixel
    // font 4 both come out scaled, within one pixel.
    EXPECT_NEAR(start->width(), 320 * big.Scale(), 1.0);
    EXPECT_TRUE(big.rect().contains(start->mapTo(&big, start->rect().bottomRight())));
    EXPECT_NEAR(big.GetFont(4).pixelSize(), 32 * big.Scale(), 1.0);
}

TEST_F(SkinToolkitTest, ClicksOptionGroupsAndTheCloseRule) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr, QStringLiteral("t")));
    dialog.ShowWindow();
    int first = 0, second = 0;
    // A second BindClick for the same name replaces the first, so only the later handler counts.
    // Once the button is disabled, a click sends nothing.
    dialog.BindClick(QStringLiteral("ButtonOK"), [&](dui::TNotifyUI&) { ++first; });
    dialog.BindClick(QStringLiteral("ButtonOK"), [&](dui::TNotifyUI&) { ++second; });
    auto* ok = dialog.FindControl<dui::CButtonUI>(QStringLiteral("ButtonOK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    ok->setEnabled(false);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(second, 1);

    auto* dx = dialog.FindControl<dui::COptionUI>(QStringLiteral("dx_btn"));
    auto* wt = dialog.FindControl<dui::COptionUI>(QStringLiteral("wt_btn"));
    auto* windowed = dialog.FindControl<dui::COptionUI>(QStringLiteral("window_style"));
    // dx_btn and wt_btn form one group, so clicking wt clears dx. window_style is in another group
    // and keeps its state. Each control's accessible name is its name.
    windowed->Selected(true);
    QTest::mouseClick(dx, Qt::LeftButton);
    QTest::mouseClick(wt, Qt::LeftButton);
    EXPECT_FALSE(dx->IsSelected());
    EXPECT_TRUE(wt->IsSelected());
    EXPECT_TRUE(windowed->IsSelected()) << "another group is left alone";
    EXPECT_EQ(wt->accessibleName(), QStringLiteral("wt_btn"));

    // With CanClose false the close button leaves the dialog open; processEvents lets any deferred
    // close run before each check.
    dialog.allowClose = false;
    QTest::mouseClick(dialog.FindControl(QStringLiteral("btn_close")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.IsClosed());
    dialog.allowClose = true;
    QTest::mouseClick(dialog.FindControl(QStringLiteral("btn_close")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.IsClosed());
}

TEST_F(SkinToolkitTest, ModalRunReturnsTheResultAndKeysCloseOrClick) {
    // owner is the parent of each modal dialog in turn.
    TestDialog owner;
    ASSERT_TRUE(owner.Create(nullptr, QStringLiteral("owner")));
    owner.ShowWindow();
    struct Case {
        int key;
        bool okEnabled;
        int expected;
    } cases[] = {{Qt::Key_Escape, true, 2}, {Qt::Key_Return, true, 1}};
    for (const Case& c : cases) {
        auto* dialog = new TestDialog;
        ASSERT_TRUE(dialog->Create(&owner, QStringLiteral("modal")));
        dialog->SetDefaultButton(dialog->FindControl<dui::CButtonUI>(QStringLiteral("ButtonOK")));
        dialog->BindClick(QStringLiteral("ButtonOK"),
                          [dialog](dui::TNotifyUI&) { dialog->Close(1); });
        // A zero timer parented to the dialog sends the key once ShowModal has started its loop.
        // Escape ends the run with 2. Return clicks the default button, whose handler closes with
        // 1.
        QTimer::singleShot(0, dialog,
                           [dialog, key = c.key] { QTest::keyClick(dialog, Qt::Key(key)); });
        EXPECT_EQ(dialog->ShowModal(), c.expected);
        // The dialog is deleted only after ShowModal returns.
        delete dialog;
    }
}

TEST_F(SkinToolkitTest, SystemCloseOfOneWindowIsTheCloseOfThatWindowOnly) {
    TestDialog first, second;
    ASSERT_TRUE(first.Create(nullptr, QStringLiteral("1")));
    ASSERT_TRUE(second.Create(nullptr, QStringLiteral("2")));
    // OpenDialogs holds both dialogs, with first at the front.
    ASSERT_EQ(dui::DialogBase::OpenDialogs().size(), 2u);
    EXPECT_EQ(dui::DialogBase::OpenDialogs().front(), &first);
    // Closing one window through QWidget::close marks only that one closed and removes it from
    // OpenDialogs.
    second.close();  // the window manager's close
    QApplication::processEvents();
    EXPECT_TRUE(second.IsClosed());
    EXPECT_FALSE(first.IsClosed());
    EXPECT_EQ(dui::DialogBase::OpenDialogs().size(), 1u);
}

TEST_F(SkinToolkitTest, TileLayoutWrapsIntoRowsAndScrolls) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr, QStringLiteral("t")));
    auto* tiles = new dui::CTileLayoutUI(&dialog);
    tiles->SetManager(&dialog);
    tiles->setGeometry(0, 0, 400, 100);
    // Four columns of 80 by 40 items with 5 pixels of padding above and below: each row takes 40 +
    // 5 + 5 = 50 pixels. So item 4 starts the second row at +50 and item 8 the third at +100.
    tiles->SetColumns(4);
    tiles->EnableScrollBar(true);
    for (int i = 0; i < 9; ++i) {
        auto* item = new dui::COptionUI;
        item->setFixedSize(80, 40);
        item->SetPadding(QMargins(4, 5, 4, 5));
        tiles->Add(item);
    }
    EXPECT_EQ(tiles->GetItemAt(3)->y(), tiles->GetItemAt(0)->y());
    EXPECT_EQ(tiles->GetItemAt(4)->y(), tiles->GetItemAt(0)->y() + 50);
    EXPECT_EQ(tiles->GetItemAt(4)->x(), tiles->GetItemAt(0)->x());
    EXPECT_EQ(tiles->GetItemAt(8)->y(), tiles->GetItemAt(0)->y() + 100);
    // Three rows of 50 in a layout 100 high: 50 pixels to scroll.
    EXPECT_EQ(tiles->GetVerticalScrollBar()->GetScrollRange(), 50);
    // Scrolling past the end stops at the range of 50. Item 8 sits at 5 + 100 = 105 in the
    // content, so 105 - 50 = 55 from the layout's top.
    tiles->GetVerticalScrollBar()->SetScrollPos(1000);
    EXPECT_EQ(tiles->GetItemAt(8)->mapTo(tiles, QPoint(0, 0)).y(), 55);
}

}  // namespace
