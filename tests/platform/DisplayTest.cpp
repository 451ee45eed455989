/*
 * Checks display().modes(), which reads the modes of one output from the text printed by "xrandr
 * --query" found through PATH. A script written into a temporary bin folder prints fixed text, and
 * ScopedEnv sets PATH and DISPLAY for each case. Modes are turned into tuples so that whole lists
 * can be compared and printed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kernel/TempDir.h"
#include "platform/Display.h"
#include "platform/ProcessTestSupport.h"

namespace {

using Mode = std::tuple<int, int, int, int>;

// Tuples of width, height, bits per pixel and refresh rate, so EXPECT_EQ can compare and print
// them.
std::vector<Mode> modes() {
    std::vector<Mode> out;
    for (const platform::DisplayMode& m : platform::display().modes())
        out.emplace_back(m.width, m.height, m.bitsPerPixel, m.refreshRate);
    return out;
}

// A stand-in for xrandr printing `output` on a PATH of its own.
void fakeXrandr(const TempDir& dir, const std::string& output) {
    // The script exits 1 for any argument other than --query, and the quoted END keeps the shell
    // from expanding anything in the output.
    dir.write("bin/xrandr",
              "#!/bin/sh\n[ \"$1\" = --query ] || exit 1\ncat <<'END'\n" + output + "END\n");
    ::chmod((dir.path() + "/bin/xrandr").c_str(), 0755);
}

// The primary output eDP-1 comes after a connected non-primary DP-1, so it must be chosen by its
// "primary" mark and not by order; the modes of the disconnected HDMI-1 must not leak in.
const char* const kTwoOutputs =
    "Screen 0: minimum 8 x 8, current 3840 x 1080, maximum 32767 x 32767\n"
    "DP-1 connected 1920x1080+1920+0 (normal left inverted right x axis y axis) 0mm x 0mm\n"
    "   2560x1440     59.95 +\n"
    "HDMI-1 disconnected (normal left inverted right x axis y axis)\n"
    "   800x600       60.32\n"
    "eDP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis)\n"
    "   1920x1080     60.02*+  59.93  \n"
    "   1280x1024     75.02    60.02  \n"
    "   1024x768i     43.48  \n"
    "HDMI-2 disconnected\n";

}  // namespace

TEST(Display, NoDisplayMeansNoModes) {
    TempDir dir;
    fakeXrandr(dir, kTwoOutputs);
    ScopedEnv path("PATH", dir.path() + "/bin:/usr/bin:/bin");
    {
        // ScopedEnv records the current value for later restoration, and the unsetenv that follows
        // removes the variable outright, because an empty variable is not the same as an unset
        // one.
        ScopedEnv x("DISPLAY", "");
        ::unsetenv("DISPLAY");
        ScopedEnv wayland("WAYLAND_DISPLAY", "");
        ::unsetenv("WAYLAND_DISPLAY");
        EXPECT_TRUE(modes().empty());
        // Wayland alone offers no common way to list them.
        ScopedEnv onlyWayland("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_TRUE(modes().empty());
    }
    ScopedEnv x("DISPLAY", ":99");
    // PATH now names the folder above bin, so xrandr is not found even though DISPLAY is set.
    ScopedEnv noXrandr("PATH", dir.path() + ":/usr/bin:/bin");
    EXPECT_TRUE(modes().empty());
}

TEST(Display, ReadsThePrimaryOutputsModesFromXrandr) {
    TempDir dir;
    ScopedEnv path("PATH", dir.path() + "/bin:/usr/bin:/bin");
    ScopedEnv x("DISPLAY", ":99");
    fakeXrandr(dir, kTwoOutputs);
    // Each rate on a mode line gives its own mode, rounded to the nearest whole number: 59.93
    // becomes 60 and 43.48 becomes 43. The interlaced "1024x768i" keeps its size, and bits per
    // pixel come out as 32 in every case.
    EXPECT_EQ(modes(), (std::vector<Mode>{{1920, 1080, 32, 60},
                                          {1920, 1080, 32, 60},
                                          {1280, 1024, 32, 75},
                                          {1280, 1024, 32, 60},
                                          {1024, 768, 32, 43}}));
    // Without a primary mark the first connected output counts.
    fakeXrandr(dir,
               "DP-1 disconnected\n   640x480  60.00\nDP-2 connected 1280x1024+0+0\n"
               "   1280x1024     60.02*+\nDP-3 connected\n   3840x2160  30.00\n");
    // DP-1 is disconnected and DP-3 comes after DP-2, so only DP-2's single mode counts.
    EXPECT_EQ(modes(), (std::vector<Mode>{{1280, 1024, 32, 60}}));
}
