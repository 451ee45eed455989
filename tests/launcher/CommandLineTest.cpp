#include <gtest/gtest.h>

#include "kernel/StringPrinter.h"
#include "launcher/LauncherApp.h"

TEST(CommandLine, FlagsAndTheChannelPair) {
    struct Case {
        std::vector<String> args;
        bool restarted;
        bool selfUpdate;
        const char* channel;
    } cases[] = {
        {{u"Launcher"}, false, true, ""},
        {{u"Launcher", u"restart"}, true, true, ""},
        {{u"Launcher", u"debug"}, false, false, ""},
        {{u"Launcher", u"Restart"}, false, true, ""},
        {{u"Launcher", u"x", u"restart", u"debug"}, false, true, ""},
        {{u"Launcher", u"restart", u"--brenna", u"a1"}, true, true, "--brenna a1"},
        {{u"Launcher", u"--brenna", u"a1", u"--brenna", u"b2"}, false, true, "--brenna a1"},
        {{u"Launcher", u"x", u"--brenna"}, false, true, ""},
        {{u"Launcher", u"--brenna"}, false, true, ""},
    };
    for (const auto& c : cases) {
        LauncherApp app;
        app.parseCommandLine(c.args);
        EXPECT_EQ(app.restarted, c.restarted) << c.args.size();
        EXPECT_EQ(app.selfUpdateEnabled, c.selfUpdate) << c.args.size();
        EXPECT_EQ(app.channelArgs, String(c.channel));
    }
}
