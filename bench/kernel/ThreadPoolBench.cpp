// Empty tasks through a one-worker pool: the figure that bounds how many pack records the
// update's write thread can store per second when the records themselves are tiny.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kernel/ThreadPool.h"

namespace {

struct Countdown {
    std::mutex mutex;
    std::condition_variable done;
    int64_t left = 0;
};

class EmptyTask : public ThreadPool::Task {
public:
    explicit EmptyTask(Countdown& c) : m_countdown(c) {}
    void run() override {
        std::lock_guard<std::mutex> g(m_countdown.mutex);
        if (--m_countdown.left == 0)
            m_countdown.done.notify_one();
    }

private:
    Countdown& m_countdown;
};

void BM_EmptyTasksOneWorker(benchmark::State& state) {
    const int64_t batch = state.range(0);
    ThreadPool pool(u"bench");
    pool.start(1);
    for (auto _ : state) {
        Countdown c;
        c.left = batch;
        for (int64_t i = 0; i < batch; ++i) pool.addTask(new EmptyTask(c));
        std::unique_lock<std::mutex> lock(c.mutex);
        c.done.wait(lock, [&] { return c.left == 0; });
    }
    pool.stop(false);
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["tasks_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyTasksOneWorker)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
