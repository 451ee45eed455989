/*
 * Runs the installation checks on the console and, when packs turn out damaged, hands over to the
 * console update as the repair. Run creates the CheckList through LauncherControl, RunChecks
 * drives it on the queue's 100 ms ticks and prints each check's header and verdict, and Run then
 * counts failures and lists the damaged packs. The list is destroyed before the repair starts, and
 * both stop handling and the repair question go through the shared ConsoleFrontEnd.
 */
#include "console/ConsoleCheckFrontEnd.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleFrontEnd.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/LauncherControl.h"
#include "launcher/checker/CheckList.h"
#include "launcher/update/DamagedPackSet.h"

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);

void print(std::FILE* f, const String& text) {
    std::string utf8 = text.toUtf8();
    std::fputs(utf8.c_str(), f);
}

}  // namespace

ConsoleCheckFrontEnd::ConsoleCheckFrontEnd(ConsoleFrontEnd& update, std::FILE* out,
                                           bool terminalOutput, bool repair)
    : m_update(update), m_out(out), m_statusLine(out, terminalOutput), m_repair(repair) {}

void ConsoleCheckFrontEnd::ShowStartFailure(const String& line) {
    m_update.ShowStartFailure(line);
}

void ConsoleCheckFrontEnd::ShowNotice(const String& line) {
    m_update.ShowNotice(line);
}

bool ConsoleCheckFrontEnd::RunChecks(CheckList& list, FrontEndQueue& queue) {
    const auto& items = list.items();
    // reported keeps each verdict to one line and announced each check's header to one line, since
    // items stay done and current across many ticks.
    std::vector<bool> reported(items.size(), false);
    int32_t announced = -1;
    list.start();
    for (;;) {
        auto message = queue.take(kTick);
        // A close or a stop request cancels the checks; TakeStop also announces the first stop and
        // marks the update front end stopped.
        if (message && (message->close || m_update.TakeStop(*message))) {
            m_statusLine.End();
            return false;
        }
        list.update();
        // Verdicts are printed before the finished test, so the last check's result appears before
        // the loop returns.
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i]->done || reported[i])
                continue;
            const CheckItem::Row& row = items[i]->row();
            m_statusLine.End();
            print(m_out,
                  String::format(u"      %s  %s\n",
                                 row.mark == CheckItem::Mark::kFailed ? u"FAILED" : u"ok    ",
                                 row.text));
            reported[i] = true;
        }
        if (list.finished())
            return true;
        int32_t current = list.current();
        // An index outside the list draws nothing this tick.
        if (current < 0 || current >= static_cast<int32_t>(items.size()))
            continue;
        if (current != announced) {
            m_statusLine.End();
            print(m_out, String::format(u"[%d/%d] %s\n", current + 1, items.size(),
                                        items[current]->name()));
            announced = current;
        }
        // On a terminal the row text and bar are redrawn in place every tick; otherwise
        // ConsoleStatusLine writes a changed line at most once a second.
        m_statusLine.Draw(u"      " + items[current]->row().text + u"  " +
                              ConsoleFrontEnd::ProgressBar(list.progress(), 20),
                          false);
    }
}

FrontEndLoop::Result ConsoleCheckFrontEnd::Run(LauncherControl& launcher, FrontEndQueue& queue) {
    print(m_out, String(u"Checking the installation...\n"));
    std::fflush(m_out);
    std::unique_ptr<CheckList> list = launcher.CreateCheckList();
    list->initUI();
    if (!RunChecks(*list, queue)) {
        print(m_out, String(u"Check cancelled.\n"));
        return kFailed;
    }
    const int32_t failed = list->errorCount;
    print(m_out, String::format(u"%d of %d checks failed.\n", failed, list->items().size()));
    const DamagedPackSet& damaged = list->context().damaged;
    const std::vector<String> packs = damaged.Packs();
    for (const String& pack : packs) {
        print(m_out, String::format(u"  damaged: data\\%s, entries: %d\n", pack,
                                    damaged.Entries(pack).size()));
    }
    std::fflush(m_out);
    // The checks' thread ends before the repair's update begins.
    list.reset();
    // With no damaged pack there is nothing to repair, and the result is the checks' verdict
    // alone.
    if (packs.empty())
        return failed == 0 ? kDone : kFailed;
    bool repair =
        m_repair ||
        m_update.Ask(queue, u"Repair now? The update fetches the damaged entries again.", false);
    // Without a terminal the question answers no unless --repair was given; a stop request while
    // it waits also ends here.
    if (!repair || m_update.stopped())
        return kFailed;
    print(m_out, String(u"Repairing...\n"));
    return m_update.Run(launcher, queue);
}
