#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/String.h"

// Worker threads taking tasks off one first-in-first-out queue.
//
// addTask may be called from any thread. stop() must not be called from one of the pool's
// own workers with detach false (it would join itself). Tasks queued before start() wait
// until a worker exists. Detached workers of an earlier run never run tasks beside the
// workers of a later start(): each start() begins a new generation, and a worker of an
// old generation leaves the loop without taking a task.
class ThreadPool {
public:
    class Task {
    public:
        explicit Task(bool autoDelete = true) : autoDelete(autoDelete) {}
        virtual ~Task() = default;
        virtual void run() = 0;

        ThreadPool* pool = nullptr;  // set when queued
        bool autoDelete;             // the pool destroys the task after running it
    };

    explicit ThreadPool(String name = String());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void start(int32_t count);
    void addTask(Task* task);
    // Stops the workers and drops the queue (destroying the queued auto-delete tasks).
    // Running tasks finish their run(); with detach the caller does not wait for them.
    void stop(bool detach);

    bool running() const { return m_running.load(); }
    int32_t threadCount() const { return m_threadCount; }
    const String& name() const { return m_name; }
    size_t queued();

private:
    void workerLoop(uint64_t generation);

    int32_t m_threadCount = 1;
    std::atomic<bool> m_running{false};
    String m_name;
    std::deque<std::pair<Task*, bool>> m_tasks;
    std::vector<std::thread> m_threads;
    uint64_t m_generation = 0;  // guarded by m_mutex
    int m_liveWorkers = 0;      // guarded by m_mutex; detached ones included
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_exited;
};
