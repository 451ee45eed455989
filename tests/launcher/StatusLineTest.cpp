/*
 * Tests the static text and speed helpers behind the download status line, and the progress
 * description of xTaskManager. Each test feeds fixed numbers and compares exact results, so these
 * cases pin down unit switches, rounding and caps.
 */
#include <gtest/gtest.h>

#include "kernel/StringPrinter.h"
#include "launcher/MainLogic.h"

// Speed 0 is shown as 0.1KB/S. Exactly 1048576 B/s stays at 1024.0KB/S, while one byte more
// switches to MB/S. Three spaces separate speed from progress.
TEST(StatusLine, SpeedAndProgressTexts) {
    struct Case {
        bool showSpeed;
        uint32_t speed;
        const char* expected;
    } cases[] = {
        {false, 5000, "完成:1MB/2MB"},
        {true, 0, "下載速度:0.1KB/S   完成:1MB/2MB"},
        {true, 1048576, "下載速度:1024.0KB/S   完成:1MB/2MB"},
        {true, 1048577, "下載速度:1.0MB/S   完成:1MB/2MB"},
        {true, 1536, "下載速度:1.5KB/S   完成:1MB/2MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainLogic::FormatStatusLine(c.showSpeed, c.speed, String("完成:1MB/2MB")),
                  String(c.expected));
    }
}

TEST(StatusLine, SpeedIsTheMeanOfThePreviousRateAndTheLastSecond) {
    // With no previous rate the first sample is taken as it is: 1000, not the mean 500. The next
    // step averages 1000 and 3000 into 2000.
    uint32_t speed = MainLogic::SmoothSpeed(0, 1000);
    EXPECT_EQ(speed, 1000u);
    EXPECT_EQ(MainLogic::SmoothSpeed(speed, 3000), 2000u);
}

TEST(StatusLine, ShownSpeedIsNeverBelowWhatOneSecondMoved) {
    struct Case {
        const char* what;
        uint32_t smoothed;
        uint64_t lastSecond, thisSecond;
        uint32_t shown;
    } cases[] = {
        {"nothing moved", 0, 0, 0, 0},
        {"11 KB within the first second, no tick yet", 0, 0, 11264, 11264},
        {"3 MB after the rate decayed to a few bytes", 5, 0, 3 << 20, 3 << 20},
        {"a rising rate shows the last second", 1000, 3000, 0, 3000},
        {"a steady rate", 2000, 2000, 700, 2000},
        {"a falling rate keeps the smoothed figure", 2000, 0, 0, 2000},
        {"more than 4 GiB in a second is capped", 0, 0, uint64_t{5} << 30, UINT32_MAX},
    };
    // Every case equals the largest of the smoothed, last-second and this-second figures, capped
    // at UINT32_MAX.
    for (const auto& c : cases)
        EXPECT_EQ(MainLogic::ShownSpeed(c.smoothed, c.lastSecond, c.thisSecond), c.shown)
            << c.what;
}

TEST(StatusLine, ProgressSwitchesToMegabytesAboveOneMebibyte) {
    struct Case {
        uint64_t done, total;
        bool any;
        int32_t percent;
        const char* text;
    } cases[] = {
        {0, 0, false, 0, ""},
        {524288, 1048576, true, 50, "完成:524288Byte/1048576Byte"},
        {1048576, 1048577, true, 100, "完成:1MB/1MB"},
        {3 << 20, 10 << 20, true, 30, "完成:3MB/10MB"},
    };
    // A total of 0 gives no text. Up to a total of exactly 1 MiB, the Byte format is used. 1048576
    // of 1048577 shows 100 percent with one byte left, and 3 of 10 MB shows 30.
    for (const auto& c : cases) {
        int32_t percent = 0;
        String text;
        bool any = false;
        xTaskManager::DescribeProgress(c.done, c.total, u"完成:%dMB/%dMB", u"完成:%dByte/%dByte",
                                       percent, text, any);
        EXPECT_EQ(any, c.any);
        if (!any)
            continue;
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(text, String(c.text));
    }
}
