#include <gtest/gtest.h>

#include "console/StallWatch.h"

TEST(StallWatch, StalledOnlyAfterTheRateStaysLow) {
    struct Look {
        uint64_t ms;
        bool downloading;
        uint32_t rate;
        bool stalled;
    };
    // A start near zero, a healthy stretch, then no bytes: the smoothed rate halves each
    // second and the line says "stalled" once it has been below 1 KiB/s for three seconds.
    const Look looks[] = {
        {0, true, 0, false},         {1000, true, 100, false},   {2000, true, 500000, false},
        {3000, true, 250000, false}, {9000, true, 1023, false},  {11999, true, 7, false},
        {12000, true, 3, true},      {13000, true, 1024, false}, {14000, true, 0, false},
        {17000, true, 0, true},      {18000, false, 0, false},   {18500, true, 0, false},
    };
    StallWatch watch;
    for (const Look& look : looks)
        EXPECT_EQ(watch.stalled(look.downloading, look.rate, look.ms), look.stalled) << look.ms;
}
