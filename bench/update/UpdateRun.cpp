/*
 * Drives one launcher update within the calling process and times its phases; Encode and Decode
 * carry the resulting Figures to another process as nine text lines. Run points the server list
 * sources at the given server, enters the installation folder, and can add a log. It then builds
 * MainLogic around a FrontEndQueue, waits for the server list, applies the selected zone and
 * begins the update. After that it polls the logic's snapshot and the queue until a close message,
 * a failure or a 30-minute deadline.
 */
#include "UpdateRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "kernel/LogWritter.h"
#include "kernel/Logger.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/MainLogic.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since start on the steady clock, with fractions kept.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

UpdateRun::Figures UpdateRun::Run(const std::string& installDir, const std::string& server,
                                  bool log, bool checkpoints) {
    Figures out;
    // Names the same server twice; for example, "S" becomes "S,srv;S,srv".
    std::string sources = server + ",srv;" + server + ",srv";
    ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
    std::string dir = installDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (::chdir(dir.c_str()) != 0) {
        out.status = "cannot enter " + dir;
        return out;
    }
    // The writer is declared before the logger, so the logger is destroyed first while the writer
    // still exists.
    std::unique_ptr<LogWritter> writer;
    std::unique_ptr<Logger> logger;
    if (log) {
        writer = std::make_unique<LogWritter>(u"log\\", u"bench_update", 1, false);
        logger = std::make_unique<Logger>(writer.get());
    }

    FrontEndQueue queue;
    MainLogic logic(
        MainLogic::Options{
            {String::fromUtf8(dir) + u"\\", false, true}, String(), 0, std::string()},
        &queue);
    logic.taskManager().SetCheckpoints(checkpoints);
    Clock::time_point start = Clock::now();
    logic.BeginServerListDownload();
    // Anything other than a server-list-done message with wParam 1, or nothing within 30 s, ends
    // the run with status "no server list".
    auto listed = queue.take(std::chrono::seconds(30));
    if (!listed || listed->message != FrontEnd::kServerListDone || listed->wParam != 1) {
        out.status = "no server list";
        return out;
    }
    out.serverListSeconds = secondsSince(start);
    logic.ApplySelectedZone();

    // The clock restarts here, so every later phase is timed from BeginUpdate, without the server
    // list.
    start = Clock::now();
    if (!logic.BeginUpdate()) {
        out.status = "update refused";
        return out;
    }
    // The front end's loop, waking every millisecond to note when the phases change.
    const Clock::time_point deadline = start + std::chrono::minutes(30);
    while (Clock::now() < deadline) {
        auto item = logic.GetSnapshot();
        // Set once, the first time a snapshot shows kDownloading or any later state; a value of 0
        // means it has not been set yet.
        if (item.state >= MainLogic::kDownloading && out.analyseSeconds == 0)
            out.analyseSeconds = secondsSince(start);
        if (item.state == MainLogic::kFinishing && !out.finished) {
            out.finished = true;
            out.updateSeconds = secondsSince(start);
        }
        if (item.state == MainLogic::kFailed) {
            out.status = item.statusText.toUtf8();
            break;
        }
        auto message = queue.take(std::chrono::milliseconds(1));
        if (message && message->close) {
            out.closed = true;
            out.gameStartSeconds = secondsSince(start);
            // The update can reach kFinishing and close between two snapshots. Its update time is
            // then taken as the game start time.
            if (!out.finished) {  // finished between two looks
                out.finished = true;
                out.updateSeconds = out.gameStartSeconds;
            }
            break;
        }
    }
    // Filled in on every path that reached the loop, whether it ended by close, failure or
    // timeout.
    out.queuedBytes = logic.taskManager().totalBytes();
    out.failedBytes = logic.taskManager().failedBytes();
    return out;
}

std::string UpdateRun::Encode(const Figures& f) {
    std::ostringstream s;
    // Nine significant digits keep sub-millisecond precision in the times; for example, 12.3456789
    // s survives as written.
    s.precision(9);
    // Bools are written as 0 and 1. The status comes last because Decode reads it to the end of
    // its line, spaces included.
    s << "finished " << f.finished << "\nclosed " << f.closed << "\nserverList "
      << f.serverListSeconds << "\nanalyse " << f.analyseSeconds << "\nupdate " << f.updateSeconds
      << "\ngameStart " << f.gameStartSeconds << "\nqueued " << f.queuedBytes << "\nfailed "
      << f.failedBytes << "\nstatus " << f.status << "\n";
    return s.str();
}

bool UpdateRun::Decode(const std::string& text, Figures& f) {
    std::istringstream s(text);
    std::string name;
    int fields = 0;
    // Each name read counts as one field, and an unknown name fails at once. Only text with nine
    // names read and no unknown one is accepted.
    while (s >> name) {
        ++fields;
        if (name == "finished")
            s >> f.finished;
        else if (name == "closed")
            s >> f.closed;
        else if (name == "serverList")
            s >> f.serverListSeconds;
        else if (name == "analyse")
            s >> f.analyseSeconds;
        else if (name == "update")
            s >> f.updateSeconds;
        else if (name == "gameStart")
            s >> f.gameStartSeconds;
        else if (name == "queued")
            s >> f.queuedBytes;
        else if (name == "failed")
            s >> f.failedBytes;
        else if (name == "status") {
            // Takes the rest of the line and drops the separating space; for example, "status no
            // server list" gives "no server list".
            std::getline(s, f.status);
            if (!f.status.empty() && f.status.front() == ' ')
                f.status.erase(0, 1);
        } else {
            return false;
        }
    }
    return fields == 9;
}
