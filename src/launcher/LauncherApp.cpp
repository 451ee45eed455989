#include "launcher/LauncherApp.h"

#include <atomic>
#include <memory>

#include "kernel/Log.h"
#include "kernel/LogWritter.h"
#include "launcher/BackFiles.h"
#include "launcher/EntryTypeChannel.h"
#include "launcher/FrontEndLoop.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/MainLogic.h"
#include "launcher/Paths.h"
#include "launcher/ProcessStart.h"
#include "net/CurlGlobal.h"
#include "platform/CrashReport.h"
#include "platform/StopRequests.h"
#include "platform/System.h"

namespace {

// The zone id after args[i] == "--zone", or 0 when there is none.
int32_t zoneAfter(const std::vector<String>& args, size_t i) {
    if (i + 1 >= args.size())
        return 0;
    const String& text = args[i + 1];
    bool digits = !text.empty() && text.size() <= 9;
    for (char16_t c : text.view()) digits = digits && c >= u'0' && c <= u'9';
    return digits ? text.toInt() : 0;
}

}  // namespace

void LauncherApp::parseCommandLine(const std::vector<String>& args) {
    std::vector<bool> used(args.size(), false);
    if (args.size() >= 2) {
        if (args[1] == u"restart")
            restarted = used[1] = true;
        if (args[1] == u"debug") {
            selfUpdateEnabled = false;
            used[1] = true;
        }
    }
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--brenna") {
            channelArgs = String::format(u"%s %s", args[i], args[i + 1]);
            used[i] = used[i + 1] = true;
            break;
        }
    }
    for (size_t i = 1; i < args.size(); ++i) {
        if (!used[i] && args[i] == u"--zone" && zoneAfter(args, i) > 0) {
            zone = zoneAfter(args, i);
            used[i] = used[i + 1] = true;
            break;
        }
    }
    for (size_t i = 1; i < args.size(); ++i) {
        // The checker's switches are read where the front end is chosen.
        if (args[i] == u"--check" || args[i] == u"--repair")
            used[i] = true;
        if (!used[i])
            ignoredArgs.push_back(args[i]);
    }
}

String LauncherApp::UsageError(const std::vector<String>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == u"--zone" && zoneAfter(args, i) <= 0)
            return u"--zone wants a zone id, a number from the zone table";
    }
    return String();
}

int LauncherApp::Run(const std::vector<String>& args, FrontEndLoop& frontEnd) {
    bool crashHandler = platform::crashReport().install(CrashDumpPath().toUtf8());
    // A limit on file size ends the write with its error, reported like a full disk,
    // instead of ending the process in the middle of a pack.
    platform::system().failWritesBeyondFileSizeLimit();
    // Paths relative to the working directory ("data\") mean the installation, wherever the
    // player started the program from.
    if (!platform::system().setCurrentDirectory(ExeDir().toUtf8()))
        return 2;
    auto writer = std::make_unique<LogWritter>(u"log\\", ExeBaseName(), 1, false);
    auto logger = std::make_unique<Logger>(writer.get());
    if (!writer->isOpen())
        frontEnd.ShowNotice(u"no log is written: " + writer->openFailure().message());
    LogInfoA("Version Build Time:%s %s", __DATE__, __TIME__);
    if (!crashHandler)
        LogErrorA("crash handler not installed");
    parseCommandLine(args);
    if (!ignoredArgs.empty()) {
        String names;
        for (const String& arg : ignoredArgs) names += (names.empty() ? u"" : u" ") + arg;
        LogInfoW(u"ignored arguments: %s", names);
    }
    // libcurl's global set-up before any thread downloads.
    CurlGlobal::ensure();

    FrontEndLoop::Result result = FrontEndLoop::kFailed;
    PendingStart start;
    FrontEndQueue queue;
    // Ctrl-C, a terminate request or a lost terminal closes the run as the window's close
    // does (downloads aborted, packs closed with what they received, ".back" files
    // restored), then the process exits with the status the request calls for.
    std::atomic<int> stopStatus{0};
    platform::stopRequests().watch([&](int exitStatus) {
        int none = 0;
        if (stopStatus.compare_exchange_strong(none, exitStatus)) {
            LogInfoA("stop requested: closing (exit status %d)", exitStatus);
            queue.postStop();
        }
    });
    {
        MainLogic logic(
            MainLogic::Options{
                {ExeDir(), restarted, selfUpdateEnabled}, channelArgs, zone, publisherKey},
            &queue);
        // `Launcher --entrytype N` from the same installation reaches this run's front end.
        EntryTypeChannel entryType;
        entryType.Start(ExeDir(), queue);
        // A launcher ".back" at a start without "restart" was left by a run that never
        // restarted into it: it is deleted before the other ".back" files are put in place,
        // never installed.
        if (!restarted)
            DeleteStaleLauncherBack();
        RestoreBackFiles();
        result = frontEnd.Run(logic, queue);
        logic.Shutdown();
        start = logic.pendingStart();
    }
    RestoreBackFiles();
    platform::stopRequests().unwatch();

    int status = result == FrontEndLoop::kFailed ? 1 : 0;
    if (stopStatus.load() != 0) {
        // Nothing is started after a stop request, not even a game the run was about to start.
        LogInfoA("closed after the stop request");
        status = stopStatus.load();
    } else if (!start.file.empty()) {
        String line;
        if (!StartProcess(start.dir, start.file, start.direct, start.params, &line)) {
            frontEnd.ShowStartFailure(line);
            status = 1;
        }
    } else if (result == FrontEndLoop::kProcessPending) {
        status = 1;
    }
    logger.reset();
    writer.reset();
    return status;
}
