#include "core/LongWork.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <SDL2/SDL_log.h>

#include "core/SafeFileWriter.h"
#include "core/WorkersPool.h"

namespace {

// Two workers: a cancelled run that is still finishing does not hold up the next one.
constexpr int kWorkers = 2;

struct Shared {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

Shared& shared()
{
    static Shared s;
    return s;
}

// Made on first use and never destroyed: a cancelled run may outlive every other object of the
// process, and joining it at exit would hold the quit up until it ends. The application ends
// without waiting for such a run (see running()).
WorkersPool<void>& pool()
{
    static auto* workers = new WorkersPool<void>(kWorkers);
    return *workers;
}

// End-to-end tests make every run last at least this long (T3D_SLOW_WORK_MS), so that its
// progress and Cancel can be seen whatever the machine's speed. Cancel ends the wait early.
void testDelay(const LongWork::State& state)
{
    const char* value = std::getenv("T3D_SLOW_WORK_MS");
    const long ms = value ? std::strtol(value, nullptr, 10) : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (ms > 0 && !state.cancelRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

LongWork::Presenter& presenterSlot()
{
    static LongWork::Presenter presenter;
    return presenter;
}

// Read by the workers as runs end, set by the main thread: guarded by the shared mutex.
std::function<void()>& endWakeSlot()
{
    static std::function<void()> wake;
    return wake;
}

}  // namespace

bool LongWork::run(const std::string& title, const std::string& subject, Work work)
{
    auto state = std::make_shared<State>();
    state->title = title;
    state->subject = subject;
    Presenter presenter = presenterSlot();
    if (!presenter) {
        work(*state);
        state->finished = true;
        return true;
    }
    {
        std::lock_guard lock(shared().mutex);
        ++shared().running;
    }
    pool().add_task([state, work = std::move(work)] {
        try {
            testDelay(*state);
            work(*state);
        } catch (...) {
            // The caller finds no result and says so; the wait must end all the same.
            state->failed = true;
        }
        state->finished = true;
        std::function<void()> wake;
        {
            std::lock_guard lock(shared().mutex);
            --shared().running;
            shared().idle.notify_all();
            wake = endWakeSlot();
        }
        if (wake)
            wake();
    });
    return presenter(state);
}

LongWork::Written LongWork::writeFile(const std::string& title, const std::string& path, std::string bytes)
{
    auto shared = std::make_shared<std::string>(std::move(bytes));
    return writeFile(title, path, [shared](std::string& out) {
        out = std::move(*shared);
        return true;
    });
}

LongWork::Written LongWork::writeFile(const std::string& title, const std::string& path, Producer produce,
                                      const std::string& named)
{
    struct Job {
        std::string bytes;
        std::atomic<bool> whole { false };
    };
    auto job = std::make_shared<Job>();
    const std::string subject = named.empty() ? path.substr(path.find_last_of('/') + 1) : named;
    const bool finished = run(title, subject, [job, path, produce = std::move(produce)](State& state) {
        // A cancel that came before the work started spares the making of the bytes too.
        if (state.cancelRequested)
            return;
        if (!produce(job->bytes)) {
            SDL_Log("Cannot write %s: its contents could not be made", path.c_str());
            return;
        }
        if (state.cancelRequested)
            return;
        SafeFileWriter file(path);
        if (!file.isOpen()) {
            SDL_Log("Cannot write %s: %s", path.c_str(), std::strerror(file.error()));
            return;
        }
        // In blocks, so that Cancel is heard and the progress moves.
        constexpr size_t kBlock = size_t(4) << 20;
        const size_t total = job->bytes.size();
        for (size_t at = 0; at < total; at += kBlock) {
            if (state.cancelRequested)
                return;  // the temporary file goes with the writer; the target is untouched
            if (!file.write(job->bytes.data() + at, std::min(kBlock, total - at))) {
                SDL_Log("Writing %s failed: %s", path.c_str(), std::strerror(file.error()));
                return;
            }
            state.fraction = float(double(at) / double(total));
        }
        if (state.cancelRequested)
            return;
        if (!file.commit()) {
            SDL_Log("Writing %s failed: %s", path.c_str(), std::strerror(file.error()));
            return;
        }
        job->whole = true;
    });
    if (!finished)
        return Written::Cancelled;
    return job->whole ? Written::Whole : Written::Failed;
}

void LongWork::setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

void LongWork::setEndWake(std::function<void()> wake)
{
    std::lock_guard lock(shared().mutex);
    endWakeSlot() = std::move(wake);
}

int LongWork::running()
{
    std::lock_guard lock(shared().mutex);
    return shared().running;
}

bool LongWork::waitIdle(int timeoutMs)
{
    std::unique_lock lock(shared().mutex);
    return shared().idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return shared().running == 0; });
}
