/*
 * Tests ThreadPool start, stop and task ownership with counting tasks and tasks that block until
 * released. CountingTask reports runs and deletions through shared atomics, so a test can tell
 * whether the pool ran and deleted a task. BlockingTask holds a worker busy until its shared
 * future is released. waitFor polls, so tests do not sleep for a fixed time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "kernel/ThreadPool.h"

namespace {

// Bumps its counters on run and on destruction; autoDelete goes straight to Task, and tests pass
// false for tasks that live on the stack.
class CountingTask : public ThreadPool::Task {
public:
    CountingTask(std::atomic<int>& runs, std::atomic<int>& destroyed, bool autoDelete = true)
        : Task(autoDelete), m_runs(runs), m_destroyed(destroyed) {}
    ~CountingTask() override { ++m_destroyed; }
    void run() override { ++m_runs; }

private:
    std::atomic<int>& m_runs;
    std::atomic<int>& m_destroyed;
};

// Runs until released, so a test can hold a worker busy.
class BlockingTask : public ThreadPool::Task {
public:
    explicit BlockingTask(std::shared_future<void> release) : m_release(std::move(release)) {}
    // started is set before waiting, so a test waiting on it knows a worker holds this task.
    void run() override {
        started.set_value();
        m_release.wait();
        finished = true;
    }
    std::promise<void> started;
    std::atomic<bool> finished{false};

private:
    std::shared_future<void> m_release;
};

// Polls about every millisecond for at most 5000 tries and returns quietly on timeout, leaving the
// following EXPECT to report the failure.
void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(ThreadPool, TaskQueuedBeforeStartRunsOnce) {
    std::atomic<int> runs{0}, destroyed{0};
    ThreadPool pool(u"test");
    pool.addTask(new CountingTask(runs, destroyed));
    // The task was queued before any worker existed and must still run exactly once.
    pool.start(1);
    waitFor([&] { return destroyed == 1; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 1);
    pool.stop(false);
}

TEST(ThreadPool, StopWithoutDetachWaitsForTheRunningTask) {
    std::promise<void> release;
    ThreadPool pool(u"test");
    BlockingTask task(release.get_future().share());
    // The task lives on this stack frame, so the pool must not delete it.
    task.autoDelete = false;
    pool.start(1);
    pool.addTask(&task);
    task.started.get_future().wait();
    // stop runs on another thread so the test can see it block; the 50 ms timeout shows it waits
    // while the task is held.
    auto stopped = std::async(std::launch::async, [&] { pool.stop(false); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    stopped.wait();
    EXPECT_TRUE(task.finished);
}

TEST(ThreadPool, StopWithDetachReturnsAtOnceAndDropsTheQueue) {
    std::promise<void> release;
    std::atomic<int> runs{0}, destroyed{0};
    auto* blocking = new BlockingTask(release.get_future().share());
    auto started = blocking->started.get_future();
    // keep is not auto-delete, so dropping it from the queue must leave it alive and unrun.
    CountingTask keep(runs, destroyed, false);
    {
        ThreadPool pool(u"test");
        pool.start(1);
        pool.addTask(blocking);
        started.wait();
        pool.addTask(new CountingTask(runs, destroyed));
        pool.addTask(&keep);
        pool.stop(true);
        EXPECT_EQ(destroyed, 1);  // the queued auto-delete task; the other is its owner's
        // A new start never lets the detached worker take tasks beside the new one.
        pool.start(1);
        pool.addTask(new CountingTask(runs, destroyed));
        waitFor([&] { return runs == 1; });
        EXPECT_EQ(runs, 1);
        release.set_value();
        // The destructor joins the new worker and waits for the detached one.
    }
    // Still 1 after the pool is gone, so neither the dropped CountingTask nor keep ever ran.
    EXPECT_EQ(runs, 1);
}

TEST(ThreadPool, ManyTasksOnSeveralWorkersAllRun) {
    std::atomic<int> runs{0}, destroyed{0};
    ThreadPool pool(u"many");
    pool.start(4);
    // 10000 auto-delete tasks across 4 workers; waiting on the deletion count also proves each one
    // was freed.
    for (int i = 0; i < 10000; ++i) pool.addTask(new CountingTask(runs, destroyed));
    waitFor([&] { return destroyed == 10000; });
    EXPECT_EQ(runs, 10000);
    pool.stop(false);
    pool.stop(false);  // a second stop is harmless
}

// A never-started pool must neither run nor delete a queued task that its owner keeps.
TEST(ThreadPool, NeverStartedPoolIsDestroyedQuietly) {
    std::atomic<int> runs{0}, destroyed{0};
    CountingTask keep(runs, destroyed, false);
    {
        ThreadPool pool(u"idle");
        pool.addTask(&keep);
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(destroyed, 0);
}
