#include "kernel/ThreadPool.h"

#include "kernel/FileSystem.h"
#include "platform/System.h"

namespace {
uint64_t threadId() {
    return platform::system().currentThreadId();
}
}  // namespace

ThreadPool::ThreadPool(String name) : m_name(std::move(name)) {
    debugOutput(String::format(u"new ThreadPool %p\n", static_cast<const void*>(this)));
}

ThreadPool::~ThreadPool() {
    debugOutput(
        String::format(u"~ThreadPool begin %p %s\n", static_cast<const void*>(this), m_name));
    // Workers are joined, never left running against a destroyed pool.
    if (m_running.load() || !m_threads.empty())
        stop(false);
    // Workers detached by an earlier stop(true) still use the pool until they leave.
    MutexLock lock(m_mutex);
    while (m_liveWorkers != 0) m_exited.wait(m_mutex);
    for (auto& [task, autoDelete] : m_tasks) {
        if (autoDelete)
            delete task;
    }
    debugOutput(String::format(u"~ThreadPool end %p %s\n", static_cast<const void*>(this), m_name));
}

void ThreadPool::start(int32_t count) {
    debugOutput(String::format(u"threadPool::start:%d %p %s\n", threadId(),
                               static_cast<const void*>(this), m_name));
    MutexLock guard(m_mutex);
    if (m_running.load())
        return;  // a running pool is never started twice
    ++m_generation;
    m_running.store(true);
    m_threadCount = count;
    for (int32_t i = 0; i < count; ++i) {
        ++m_liveWorkers;
        m_threads.emplace_back(&ThreadPool::workerLoop, this, m_generation);
    }
}

void ThreadPool::addTask(Task* task) {
    {
        MutexLock guard(m_mutex);
        task->pool = this;
        m_tasks.emplace_back(task, task->autoDelete);
    }
    m_wake.notifyOne();
}

size_t ThreadPool::queued() {
    MutexLock guard(m_mutex);
    return m_tasks.size();
}

void ThreadPool::workerLoop(uint64_t generation) {
    for (;;) {
        std::pair<Task*, bool> item{nullptr, false};
        {
            MutexLock lock(m_mutex);
            while (current(generation) && m_tasks.empty()) m_wake.wait(m_mutex);
            if (!current(generation)) {
                if (--m_liveWorkers == 0)
                    m_exited.notifyAll();
                return;
            }
            item = m_tasks.front();
            m_tasks.pop_front();
        }
        item.first->run();
        if (item.second)
            delete item.first;
    }
}

// Only the current generation's workers take tasks: a detached worker of an earlier start()
// leaves instead of running beside the new ones.
bool ThreadPool::current(uint64_t generation) const {
    return m_running.load() && m_generation == generation;
}

void ThreadPool::stop(bool detach) {
    debugOutput(String::format(u"begin threadPool::stop:%d %p %s\n", threadId(),
                               static_cast<const void*>(this), m_name));
    std::vector<std::thread> threads;
    std::deque<std::pair<Task*, bool>> dropped;
    {
        MutexLock guard(m_mutex);
        m_running.store(false);
        threads.swap(m_threads);
        dropped.swap(m_tasks);
    }
    m_wake.notifyAll();
    for (auto& t : threads) {
        // A worker stopping its own pool cannot join itself.
        if (detach || t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else if (t.joinable()) {
            t.join();
        }
    }
    // Destroyed outside the mutex: a task's destructor may queue or log.
    for (auto& [task, autoDelete] : dropped) {
        if (autoDelete)
            delete task;
    }
    debugOutput(String::format(u"end threadPool::stop:%d %p %s\n", threadId(),
                               static_cast<const void*>(this), m_name));
}
