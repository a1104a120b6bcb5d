#include "formats3d/reading/ReaderThreads.h"

#include <algorithm>
#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "core/WorkersPool.h"

namespace readerthreads {

namespace {

size_t workerCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores, 1, 8);
}

}  // namespace

size_t blockCount(size_t units, size_t smallest)
{
    return std::clamp<size_t>(units / std::max<size_t>(smallest, 1), 1, workerCount());
}

void forEachBlock(size_t count, const std::function<void(size_t)>& work)
{
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&work, &failures](size_t k) {
        try {
            work(k);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    if (count > 1) {
        std::vector<std::future<void>> done;
        done.reserve(count - 1);
        // Joined at the end of the scope, before the failures are looked at.
        WorkersPool<void> pool(int(count - 1));
        for (size_t k = 0; k + 1 < count; ++k)
            done.push_back(pool.add_task([&run, k] { run(k); }));
        // The calling thread takes the last block itself instead of waiting idle.
        run(count - 1);
        for (std::future<void>& block : done)
            block.wait();
    } else if (count == 1) {
        run(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

}  // namespace readerthreads
