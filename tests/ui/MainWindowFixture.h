/*
 * Builds the main window the way start-up does, over a real MainLogic whose server list, version
 * text and one pack come from a loopback TestServer rooted at the PatchFixture's patch folder.
 * SetUp publishes that content, points the list sources at the server and writes a small shell
 * script at the game's path. open() then creates the logic and the window, plus a wake-up hook
 * that drains the FrontEndQueue on the Qt thread. Tests drive the window by control name through
 * the helpers. TearDown works in reverse: it drops the hook, deletes the window, then the logic,
 * then any process holding the game file.
 */
#pragma once

// The main window as start-up makes it, against the real main logic over the loopback test
// server, with helpers that drive it by control name.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "PatchFixture.h"
#include "TestServer.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/MainLogic.h"
#include "launcher/Paths.h"
#include "ui/CMainWnd.h"
#include "ui/CZoneItemUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CTileLayoutUI.h"

extern char** environ;

// Reads the whole file as bytes; a file that cannot be opened reads nothing and gives an empty
// string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Processes events until pred holds; false after the limit.
inline bool waitUntil(const std::function<bool()>& pred, int ms = 20000) {
    // The predicate is checked before each round, so one that already holds returns at once
    // without processing events. Each round handles events for up to 20 ms and then waits 5 ms, so
    // the limit can be overshot by about one round.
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
inline std::string serverList(
    const std::string& base,
    const std::vector<std::tuple<int, int, std::string, std::string>>& zones) {
    // Only the zones vary; the game type, the login entries and the other servers are fixed, and
    // every zone uses patch p1, whose address is the test server's base.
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
        // Names and suffixes are converted from UTF-8 to the ANSI encoding through String and are
        // not XML-escaped, so they must not contain quotes or angle brackets.
        xml += "<zone name=\"" + String::fromUtf8(name).toAnsi() + "\" suffix=\"" +
               String::fromUtf8(suffix).toAnsi() + "\" patch=\"p1\" login=\"l1\" id=\"" +
               std::to_string(id) + "\" realid=\"" + std::to_string(realid) + "\"/>";
    }
    return xml + "</serverlist>";
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Serving the patch folder makes each Publish call below downloadable under its path.
        server = std::make_unique<TestServer>(fx.root().path() + "/patch");
        // Both entries of the source list name this server with the srv prefix, matching the path
        // setZones fills.
        std::string sources = server->address() + ",srv;" + server->address() + ",srv";
        ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
        ::setenv("VELKA2_NEWS_URL", "", 1);  // the browser engine stays off
        // The exe directory and the working directory both point at the installation, so relative
        // files such as config.ini land there.
        SetExeDirForTesting(fx.installDir());
        ASSERT_EQ(::chdir(fx.installPath("").c_str()), 0);
        // Default list of two zones, the second with a suffix; a test that needs others calls
        // setZones again before open().
        setZones({{1, 101, "龍城", ""}, {2, 102, "雪原", "新"}});
        fx.PublishVersionText("v1");
        fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}}, false, true, false);
        fx.PublishFileList("zone1", {"data/a.pak"});
        game = fx.installPath("bin/win64_dx11_release/velka2.exe");
        std::filesystem::create_directories(std::filesystem::path(game).parent_path());
        // If the game is ever run it exits at once; owner_all makes the script executable.
        std::ofstream(game) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(game, std::filesystem::perms::owner_all);
    }

    void TearDown() override {
        // The hook is cleared first so workers, still alive until logic.reset(), cannot queue
        // drains that capture this fixture.
        queue.setWakeUp(nullptr);
        // main is a QPointer and is null if the window already deleted itself; the deferred-delete
        // pass then runs pending deleteLater calls before the logic the window refers to goes
        // away.
        if (main)
            delete main.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        logic.reset();
        // holder is a pid only after holdGame; the child is killed and reaped so it does not
        // outlive the test.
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
        // restarted is read only here, so a test sets it before open().
        logic = std::make_unique<MainLogic>(
            MainLogic::Options{{fx.installDir(), restarted, true}, String(), 0, std::string()},
            &queue);
        main = new CMainWnd(*logic);
        // The wake-up may come from a worker thread, so it only posts a queued call. On the GUI
        // thread that call takes items without waiting until the queue is empty, and any item the
        // window answers with true sets closed.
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
        // Without waitForList the test sees the window before the list arrives; with it, open()
        // returns once the start button is enabled.
        if (waitForList) {
            ASSERT_TRUE(waitUntil([&] { return button("StartGameBtn")->isEnabled(); }));
        }
    }

    // Null for an unknown name; tile also gives null when the item is not a CZoneItemUI.
    dui::CControlUI* control_(const char* name) {
        return main->FindControl(QString::fromLatin1(name));
    }
    dui::CButtonUI* button(const char* name) {
        return main->FindControl<dui::CButtonUI>(QString::fromLatin1(name));
    }
    void click(const char* name) {
        dui::CControlUI* c = control_(name);
        // A missing control fails the test, but ASSERT only leaves this helper and the caller goes
        // on.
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
    // This is not the negation of actionsDisabled: with the buttons in mixed states both return
    // false.
    bool actionsEnabled() {
        return button("StartGameBtn")->isEnabled() && button("ChangeZoneBtn")->isEnabled() &&
               button("GameRepairBtn")->isEnabled();
    }
    bool actionsDisabled() {
        return !button("StartGameBtn")->isEnabled() && !button("ChangeZoneBtn")->isEnabled() &&
               !button("GameRepairBtn")->isEnabled();
    }
    // Read afresh on each call; empty while config.ini does not exist.
    std::string config() { return readFile(fx.installPath("config.ini")); }

    // Answers the next message box with OK or Cancel, whenever it comes, and records its text.
    void answerNextBox(bool ok) {
        // A timer polling every 20 ms catches a box opened inside a modal loop, such as one raised
        // by a click. It keeps polling until a modal QMessageBox is active, then stops and deletes
        // itself.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [this, ok, poll] {
            auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            boxTexts.push_back(box->text().toStdString());
            // Texts accumulate in order, but the caption is overwritten and holds the last box's
            // title.
            boxCaption = box->windowTitle().toStdString();
            box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        poll->start(20);
    }

    // Holds the game's file open from another process, as a running game does.
    void holdGame() {
        // The 3< redirection opens the game file and exec keeps it open in sleep for 60 s; the
        // path sits in single quotes, so it must not contain one.
        std::string line = "exec sleep 60 3<'" + game + "'";
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        ASSERT_EQ(
            posix_spawn(&holder, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Returns only once the logic sees the game running, so the next start sees it too.
        ASSERT_TRUE(waitUntil([&] { return logic->IsGameRunning(); }));
    }

    bool restarted = false;
    PatchFixture fx;
    std::unique_ptr<TestServer> server;
    FrontEndQueue queue;
    std::unique_ptr<MainLogic> logic;
    QPointer<CMainWnd> main;
    // Set by the queue drain when the window answers an item with true.
    bool closed = false;
    std::string game;
    // Stays -1 unless holdGame spawned the holder.
    pid_t holder = -1;
    std::vector<std::string> boxTexts;
    std::string boxCaption;
};
