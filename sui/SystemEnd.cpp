#include "sui/SystemEnd.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "sui/Engine.h"

namespace sui::systemend {

namespace {

std::atomic<int> requestedSignal { 0 };
// The pipe's write end, -1 until install() made it.
std::atomic<int> writeEnd { -1 };
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended { false };
    uint64_t budgetMs { 0 };
    std::function<void()> lastResort;
};

Watch& watch()
{
    // Never destroyed: the watcher may still look at it while the process's statics go.
    static Watch* w = new Watch();
    return *w;
}

void onSignal(int number)
{
    const int saved = errno;
    int expected = 0;
    requestedSignal.compare_exchange_strong(expected, number);
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = saved;
}

// Wakes the engine's loop from this watching thread: an event of its own brings the pass that
// takes the request.
void wakeEngine()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    Engine::wakeFromOtherThread();
}

void watchRequests(int readEnd)
{
    for (;;) {
        char byte = 0;
        const ssize_t got = read(readEnd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        if (requestedSignal.load() != 0)
            break;
    }
    wakeEngine();
    Watch& w = watch();
    std::unique_lock lock(w.mutex);
    // The loop may be resting when the first wake comes before the engine exists: a wake a
    // quarter second brings the request to it at its next pass, whatever it waited for.
    const auto since = std::chrono::steady_clock::now();
    while (!w.ended) {
        const auto budget = std::chrono::milliseconds(w.budgetMs);
        const auto now = std::chrono::steady_clock::now();
        if (w.budgetMs != 0 && now - since >= budget)
            break;
        w.changed.wait_for(lock, std::chrono::milliseconds(250));
        if (!w.ended)
            wakeEngine();
    }
    if (w.ended)
        return;
    std::function<void()> lastResort = w.lastResort;
    lock.unlock();
    SDL_Log("The end asked for by signal %d has not come within %llu ms: the process ends here", requestedSignal.load(),
            static_cast<unsigned long long>(w.budgetMs));
    if (lastResort)
        lastResort();
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace

bool install()
{
    static std::mutex installing;
    std::lock_guard guard(installing);
    if (writeEnd.load() >= 0)
        return true;
    int fds[2] = { -1, -1 };
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // A full pipe (many signals) must never block the handler: one byte already wakes the watcher.
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    try {
        std::thread(watchRequests, fds[0]).detach();
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on: the flag and the pipe carry the request.
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (int number : { SIGTERM, SIGHUP, SIGINT })
        all = sigaction(number, &action, nullptr) == 0 && all;
    return all;
}

int requested() { return requestedSignal.load(); }

void request(int signal) { onSignal(signal); }

void setLastResort(uint64_t budgetMs, std::function<void()> lastResort)
{
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.budgetMs = budgetMs;
    w.lastResort = std::move(lastResort);
    w.changed.notify_all();
}

void ended()
{
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.ended = true;
    w.changed.notify_all();
}

}  // namespace sui::systemend
