/*
 * Tests ApplyDisplayDefaults, which writes matching screen and window sizes plus window mode into
 * the "video" section of a fresh ini file. Each case gives a list of modes and the size expected,
 * or none. A second test checks that an existing screenwidth stops any write.
 */
#include <gtest/gtest.h>

#include "kernel/StringPrinter.h"
#include "kernel/TempDir.h"
#include "launcher/DisplayDefaults.h"

TEST(DisplayDefaults, TakesTheWidestThenTallestModeAbove1024x768) {
    using Modes = std::vector<platform::DisplayMode>;
    struct Case {
        const char* name;
        Modes modes;
        // With width 0 the call must return false and create no video section.
        int width;  // 0: nothing written
        int height;
    };
    const Case cases[] = {
        {"no display", {}, 0, 0},
        {"only 1024x768", {{1024, 768, 32, 60}, {1024, 768, 16, 75}, {800, 600, 32, 60}}, 0, 0},
        {"two larger",
         {{1280, 1024, 32, 60}, {1920, 1080, 32, 60}, {1920, 1080, 16, 75}, {1024, 768, 32, 60}},
         1920,
         1080},
        {"too low", {{1280, 720, 32, 60}, {1152, 864, 32, 60}}, 1152, 864},
        {"same width",
         {{1920, 1080, 32, 60}, {1920, 1200, 32, 60}, {1600, 1200, 32, 60}},
         1920,
         1200},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder so no earlier write shows up in a later case.
        TempDir dir;
        IniFile ini(dir.prefix() + u"config.ini", false);
        EXPECT_EQ(ApplyDisplayDefaults(c.modes, ini), c.width != 0) << c.name;
        if (c.width == 0) {
            EXPECT_EQ(ini.GetSection(u"video"), nullptr) << c.name;
            continue;
        }
        EXPECT_EQ(ini.GetInt(u"video", u"screenwidth", 0), c.width) << c.name;
        EXPECT_EQ(ini.GetInt(u"video", u"windowwidth", 0), c.width) << c.name;
        EXPECT_EQ(ini.GetInt(u"video", u"screenheight", 0), c.height) << c.name;
        EXPECT_EQ(ini.GetInt(u"video", u"windowheight", 0), c.height) << c.name;
        EXPECT_TRUE(ini.GetBool(u"video", u"window", false)) << c.name;
    }
}

TEST(DisplayDefaults, ChosenModeIsKept) {
    TempDir dir;
    IniFile ini(dir.prefix() + u"config.ini", false);
    ini.SetInt(u"video", u"screenwidth", 1280);
    ini.SetBool(u"video", u"window", false);
    // A screenwidth already present counts as a chosen mode, so a larger display changes nothing,
    // not even the window flag.
    EXPECT_FALSE(ApplyDisplayDefaults({{1920, 1080, 32, 60}}, ini));
    EXPECT_EQ(ini.GetInt(u"video", u"screenwidth", 0), 1280);
    EXPECT_FALSE(ini.HasKey(u"video", u"windowwidth"));
    EXPECT_FALSE(ini.GetBool(u"video", u"window", true));
}
