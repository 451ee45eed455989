#include <gtest/gtest.h>

#include "FakeUpdateHost.h"
#include "launcher/update/xTaskManager.h"

TEST(TaskManager, DownloadsGoToTheSlotWithTheFewestQueuedBytes) {
    FakeUpdateHost host;
    xTaskManager tasks(host);
    // Held until Start: nothing runs, so no updater is needed.
    for (uint32_t size : {10u, 20u, 5u, 1u, 7u})
        tasks.AddDownload(nullptr, IndexTriple{size, 0, size});
    EXPECT_EQ(tasks.slot(0).queuedBytes, 10u);
    EXPECT_EQ(tasks.slot(1).queuedBytes, 20u);
    EXPECT_EQ(tasks.slot(2).queuedBytes, 5u);
    EXPECT_EQ(tasks.slot(3).queuedBytes, 8u);  // 1, then the fifth entry
    EXPECT_EQ(tasks.totalBytes(), 43u);

    // A reset while idle drops what was queued and zeroes the counters.
    tasks.Reset();
    EXPECT_EQ(tasks.totalBytes(), 0u);
    EXPECT_EQ(tasks.slot(3).queuedBytes, 0u);
}

TEST(TaskManager, NothingQueuedEndsTheUpdateAtOnceAndOnlyOnce) {
    FakeUpdateHost host;
    xTaskManager tasks(host);
    tasks.Start();
    EXPECT_EQ(host.updateFinished, 1);
    tasks.Start();  // the end of one update is reported once
    EXPECT_EQ(host.updateFinished, 1);
    tasks.Reset();
    tasks.Start();
    EXPECT_EQ(host.updateFinished, 2);
}
