#pragma once

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

#include "kernel/CondVar.h"
#include "kernel/Mutex.h"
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

    void start(int32_t count) EXCLUDES(m_mutex);
    void addTask(Task* task) EXCLUDES(m_mutex);
    // Stops the workers and drops the queue (destroying the queued auto-delete tasks).
    // Running tasks finish their run(); with detach the caller does not wait for them.
    void stop(bool detach) EXCLUDES(m_mutex);

    bool running() const { return m_running.load(); }
    int32_t threadCount() const { return m_threadCount.load(); }
    const String& name() const { return m_name; }
    size_t queued() EXCLUDES(m_mutex);

private:
    void workerLoop(uint64_t generation) EXCLUDES(m_mutex);
    bool current(uint64_t generation) const REQUIRES(m_mutex);

    Mutex m_mutex;
    std::atomic<int32_t> m_threadCount{1};
    std::atomic<bool> m_running{false};  // written under m_mutex, read anywhere
    String m_name;
    std::deque<std::pair<Task*, bool>> m_tasks GUARDED_BY(m_mutex);
    std::vector<std::thread> m_threads GUARDED_BY(m_mutex);
    uint64_t m_generation GUARDED_BY(m_mutex) = 0;
    int m_liveWorkers GUARDED_BY(m_mutex) = 0;  // detached ones included
    CondVar m_wake;
    CondVar m_exited;
};
