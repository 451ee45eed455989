#include "launcher/LauncherApp.h"

#include <memory>

#include "kernel/Log.h"
#include "kernel/LogWritter.h"
#include "launcher/BackFiles.h"
#include "launcher/FrontEndLoop.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/MainLogic.h"
#include "launcher/Paths.h"
#include "launcher/ProcessStart.h"
#include "net/CurlGlobal.h"
#include "platform/CrashReport.h"
#include "platform/System.h"

void LauncherApp::parseCommandLine(const std::vector<String>& args) {
    if (args.size() >= 2) {
        if (args[1] == u"restart")
            restarted = true;
        if (args[1] == u"debug")
            selfUpdateEnabled = false;
    }
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--brenna") {
            channelArgs = String::format(u"%s %s", args[i], args[i + 1]);
            break;
        }
    }
}

int LauncherApp::Run(const std::vector<String>& args, FrontEndLoop& frontEnd) {
    bool crashHandler = platform::crashReport().install(CrashDumpPath().toUtf8());
    // Paths relative to the working directory ("data\") mean the installation, wherever the
    // player started the program from.
    if (!platform::system().setCurrentDirectory(ExeDir().toUtf8()))
        return 2;
    auto writer = std::make_unique<LogWritter>(u"log\\", ExeBaseName(), 1, false);
    auto logger = std::make_unique<Logger>(writer.get());
    LogInfoA("Version Build Time:%s %s", __DATE__, __TIME__);
    if (!crashHandler)
        LogErrorA("crash handler not installed");
    parseCommandLine(args);
    // libcurl's global set-up before any thread downloads.
    CurlGlobal::ensure();

    FrontEndLoop::Result result = FrontEndLoop::kFailed;
    PendingStart start;
    {
        FrontEndQueue queue;
        MainLogic logic(MainLogic::Options{{ExeDir(), restarted, selfUpdateEnabled}, channelArgs},
                        &queue);
        RestoreBackFiles();
        if (!restarted)
            DeleteStaleLauncherBack();
        result = frontEnd.Run(logic, queue);
        logic.Shutdown();
        start = logic.pendingStart();
    }
    RestoreBackFiles();

    int status = result == FrontEndLoop::kFailed ? 1 : 0;
    if (!start.file.empty()) {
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
