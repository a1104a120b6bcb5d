#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads running queued tasks oldest first. With one worker (how the
// system uses it) tasks run strictly one after another in the order they were added.
// Destruction lets running tasks finish, drops the queued ones (their futures report a broken
// promise) and joins the workers; it must not happen on one of the pool's own threads.
template <typename R>
class WorkersPool {
public:
    explicit WorkersPool(int count)
    {
        try {
            for (int i = 0; i < count; ++i)
                add_worker();
        } catch (...) {
            // The destructor does not run for a half-built pool, and a joinable thread destroyed
            // unjoined ends the process: stop the workers started so far before the error leaves.
            stop();
            throw;
        }
    }

    ~WorkersPool() { stop(); }

    WorkersPool(const WorkersPool&) = delete;
    WorkersPool& operator=(const WorkersPool&) = delete;

    void add_worker() { m_workers.emplace_back([this] { work(); }); }

    template <typename F>
    std::future<R> add_task(F f)
    {
        auto task = std::make_unique<std::packaged_task<R()>>(std::move(f));
        std::lock_guard lock(m_mutex);
        std::future<R> result = task->get_future();
        m_queue.push_back(std::move(task));
        m_wake.notify_one();
        return result;
    }

private:
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }

    void work()
    {
        for (;;) {
            std::unique_ptr<std::packaged_task<R()>> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            (*task)();
        }
    }

    std::vector<std::thread> m_workers;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<std::packaged_task<R()>>> m_queue;
};
