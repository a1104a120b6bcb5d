#include "formats3d/reading/ReaderThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/WorkersPool.h"
#include "platform/Processors.h"

namespace readerthreads {

namespace {

size_t workerCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores, 1, 8);
}

// Threads that help the reading threads, started on first use: starting threads for each read
// cost as much as a large mesh takes to read. They wait on a condition while nothing is read.
// Never destroyed: a read running on a worker that the application does not wait for at exit (a
// cancelled open) may still offer blocks while the program ends.
WorkersPool<void>& helpers()
{
    static auto* pool = new WorkersPool<void>(int(std::max<size_t>(workerCount() - 1, 1)));
    return *pool;
}

// One call's blocks, shared by the calling thread and the helpers offered them. A helper that
// starts after every block was taken finds nothing to do and touches nothing but this, which it
// keeps alive itself: the work and the failures are the caller's only while blocks remain.
struct Blocks {
    Blocks(size_t count, const std::function<void(size_t)>& work) : count(count), work(&work), failures(count) {}

    // Reads blocks no one has taken until there are none left.
    void take()
    {
        for (;;) {
            const size_t k = next.fetch_add(1);
            if (k >= count)
                return;
            try {
                (*work)(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (++ended == count)
                allEnded.notify_all();
        }
    }

    const size_t count;
    const std::function<void(size_t)>* work;
    std::vector<std::exception_ptr> failures;
    std::atomic<size_t> next { 0 };
    std::mutex mutex;
    std::condition_variable allEnded;
    size_t ended = 0;
};

}  // namespace

size_t blockCount(size_t units, size_t smallest)
{
    return std::clamp<size_t>(units / std::max<size_t>(smallest, 1), 1, workerCount());
}

void forEachBlock(size_t count, const std::function<void(size_t)>& work)
{
    if (count == 0)
        return;
    if (count == 1) {
        work(0);
        return;
    }
    // Helpers only for processors that have nothing to run: on a busy machine a helper would wait
    // for its turn holding a block, and the caller with it.
    const auto blocks = std::make_shared<Blocks>(count, work);
    const size_t offered = std::min<size_t>(count - 1, platform::spareProcessors());
    for (size_t k = 0; k < offered; ++k)
        helpers().add_task([blocks] { blocks->take(); });
    blocks->take();
    {
        std::unique_lock lock(blocks->mutex);
        blocks->allEnded.wait(lock, [&blocks] { return blocks->ended == blocks->count; });
    }
    // The failures leave with the caller: a helper may still hold the blocks after this returns,
    // and the last holder of a failure must be the thread that catches it, or the exception could
    // be freed on the helper while the catcher still reads it, with nothing ordering the two that
    // the sanitizer sees.
    const std::vector<std::exception_ptr> failures = std::move(blocks->failures);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

}  // namespace readerthreads
