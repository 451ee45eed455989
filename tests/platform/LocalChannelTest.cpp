/*
 * Checks LocalChannel, which listens under a name and hands each incoming string to a handler,
 * together with sendToLocalChannel, the sending side. Inbox collects what the handler receives
 * under a mutex and lets the test wait for a count. Names carry the process id so that parallel
 * runs do not collide.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/LocalChannel.h"

namespace {

// A name no other test run on this machine uses at the same time.
std::string uniqueName(const char* what) {
    return "velka2-test-" + std::to_string(::getpid()) + "-" + what;
}

struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> messages;

    platform::LocalChannel::Handler handler() {
        // The handler keeps a pointer to the Inbox, so each Inbox is declared before its channel
        // and outlives it.
        return [this](const std::string& m) {
            std::lock_guard<std::mutex> guard(mutex);
            messages.push_back(m);
            arrived.notify_all();
        };
    }
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits at most five seconds and returns false on timeout, which the callers' ASSERTs turn
        // into a test failure.
        return arrived.wait_for(lock, std::chrono::seconds(5),
                                [&] { return messages.size() >= count; });
    }
};

TEST(LocalChannelTest, DeliversMessagesInOrderAndDropsOversizedOnes) {
    Inbox inbox;
    auto channel = platform::makeLocalChannel();
    std::string name = uniqueName("deliver");
    ASSERT_TRUE(channel->listen(name, inbox.handler(), nullptr));
    EXPECT_TRUE(platform::sendToLocalChannel(name, "2", nullptr));
    ASSERT_TRUE(inbox.waitFor(1));
    // Longer than any message the program sends: read up to the cap, then refused.
    platform::sendToLocalChannel(name, std::string(4096, '7'), nullptr);
    EXPECT_TRUE(platform::sendToLocalChannel(name, "", nullptr));
    ASSERT_TRUE(inbox.waitFor(2));
    // Closing first means no handler call can run while messages is read without the lock.
    channel->close();
    EXPECT_EQ(inbox.messages, (std::vector<std::string>{"2", ""}));
}

TEST(LocalChannelTest, NameIsTakenOnceAndFreedOnClose) {
    Inbox inbox;
    std::string name = uniqueName("taken");
    auto first = platform::makeLocalChannel();
    auto second = platform::makeLocalChannel();
    ASSERT_TRUE(first->listen(name, inbox.handler(), nullptr));
    int code = 0;
    // The error number comes back through the code argument.
    EXPECT_FALSE(second->listen(name, inbox.handler(), &code));
    EXPECT_EQ(code, EADDRINUSE);
    // Destroying the first channel must give up the name: sends are then refused, and the second
    // channel can take it.
    first.reset();
    code = 0;
    EXPECT_FALSE(platform::sendToLocalChannel(name, "1", &code));
    EXPECT_EQ(code, ECONNREFUSED);
    EXPECT_TRUE(second->listen(name, inbox.handler(), nullptr));
}

}  // namespace
