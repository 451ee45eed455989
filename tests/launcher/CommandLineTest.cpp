/*
 * Tests how LauncherApp reads its arguments: where "restart" and "debug" are recognized, the
 * value-taking "--brenna" and "--zone" options, and which arguments end up in ignoredArgs. A
 * second test checks that UsageError refuses a "--zone" without a positive id that fits in 32
 * bits.
 */
#include <gtest/gtest.h>

#include "kernel/StringPrinter.h"
#include "launcher/LauncherApp.h"

TEST(CommandLine, FlagsTheChannelPairTheZoneAndWhatIsIgnored) {
    struct Case {
        std::vector<String> args;
        bool restarted;
        bool selfUpdate;
        const char* channel;
        int32_t zone;
        // Cases show that "restart" counts only right after the program name and is
        // case-sensitive, "debug" turns self-update off, and each option keeps only its first
        // occurrence with a value.
        const char16_t* ignored;  // the ignored arguments, joined by blanks
    } cases[] = {
        {{u"Launcher"}, false, true, "", 0, u""},
        {{u"Launcher", u"restart"}, true, true, "", 0, u""},
        {{u"Launcher", u"debug"}, false, false, "", 0, u""},
        {{u"Launcher", u"Restart"}, false, true, "", 0, u"Restart"},
        {{u"Launcher", u"x", u"restart", u"debug"}, false, true, "", 0, u"x restart debug"},
        {{u"Launcher", u"restart", u"--brenna", u"a1"}, true, true, "--brenna a1", 0, u""},
        {{u"Launcher", u"--brenna", u"a1", u"--brenna", u"b2"},
         false,
         true,
         "--brenna a1",
         0,
         u"--brenna b2"},
        {{u"Launcher", u"x", u"--brenna"}, false, true, "", 0, u"x --brenna"},
        {{u"Launcher", u"--brenna"}, false, true, "", 0, u"--brenna"},
        {{u"Launcher", u"-x", u"--zone", u"12", u"extra"}, false, true, "", 12, u"-x extra"},
        {{u"Launcher", u"restart", u"--zone", u"3", u"--brenna", u"c"},
         true,
         true,
         "--brenna c",
         3,
         u""},
        {{u"Launcher", u"--zone", u"1", u"--zone", u"2"}, false, true, "", 1, u"--zone 2"},
        {{u"Launcher", u"--zone", u"x1"}, false, true, "", 0, u"--zone x1"},
    };
    for (const auto& c : cases) {
        LauncherApp app;
        app.parseCommandLine(c.args);
        EXPECT_EQ(app.restarted, c.restarted) << c.args.size();
        EXPECT_EQ(app.selfUpdateEnabled, c.selfUpdate) << c.args.size();
        EXPECT_EQ(app.channelArgs, String(c.channel));
        EXPECT_EQ(app.zone, c.zone) << c.args.size();
        String ignored;
        // Joins the ignored arguments with single blanks so they compare against the case's one
        // string.
        for (const String& arg : app.ignoredArgs) ignored += (ignored.empty() ? u"" : u" ") + arg;
        EXPECT_EQ(ignored, String(c.ignored));
    }
}

TEST(CommandLine, AZoneNeedsAnId) {
    for (const std::vector<String>& args : std::vector<std::vector<String>>{
             {u"Launcher", u"--zone"},
             {u"Launcher", u"--zone", u"abc"},
             {u"Launcher", u"--zone", u"0"},
             {u"Launcher", u"--zone", u"-3"},
             {u"Launcher", u"--zone", u"9999999999"},
         })
        EXPECT_FALSE(LauncherApp::UsageError(args).empty()) << args.size();
    // An unknown flag next to a valid zone is not a usage error.
    EXPECT_TRUE(LauncherApp::UsageError({u"Launcher", u"--zone", u"7", u"-x"}).empty());
}
