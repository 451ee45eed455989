#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeUpdateHost.h"
#include "TestServer.h"
#include "kernel/TempDir.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/FileList.h"
#include "launcher/update/xPackUpdater.h"
#include "launcher/update/xTaskManager.h"

namespace {

// A file list for an installation in a temporary folder, pointed at a loopback server that
// counts what it is asked. Nothing is published: any request shows a download that an
// abort should have prevented.
class FileListAbort : public ::testing::Test {
protected:
    FileListAbort() {
        list.SetServer(String::fromUtf8(server.address()), String(), u"zone1", String(), 80);
    }

    static FileEntry Pack(int i) {
        return FileEntry{String::format(u"data\\p%d.pak", i), 0x1234u, 100u, std::nullopt};
    }

    TempDir dir;
    TestServer server;
    FakeUpdateHost host;
    xTaskManager tasks{host};
    DamagedPackSet damaged;
    FileList list{host, tasks, damaged, UpdateOptions{dir.prefix(), false, true}};
};

}  // namespace

TEST_F(FileListAbort, RunAfterAbortEndsWithoutRequestOrError) {
    list.Abort();
    list.run();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(host.Errors().empty());
}

// The run thread creates updaters while the launcher, closing, aborts from another thread:
// an updater created before or after the abort must not download.
TEST_F(FileListAbort, UpdatersCreatedAroundAnAbortAreAborted) {
    constexpr int kUpdaters = 200;
    std::atomic<bool> done{false};
    std::thread run([&] {
        for (int i = 0; i < kUpdaters; ++i) {
            list.CreateUpdater(Pack(i));
            if (i == kUpdaters / 4)
                std::this_thread::yield();
        }
        done = true;
    });
    do {
        list.Abort();
    } while (!done);
    run.join();
    list.CreateUpdater(Pack(kUpdaters));
    ASSERT_EQ(list.updaters().size(), size_t{kUpdaters + 1});
    EXPECT_TRUE(list.aborted());
    for (const auto& updater : list.updaters()) updater->Analyse();
    EXPECT_EQ(server.requestCount(), 0u);
}
