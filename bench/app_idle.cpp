// The application at rest, measured from outside: the built application under a private X server
// with a model of a million triangles open, left alone for ten seconds in design mode and then,
// once its bed is sliced, in print mode. Counted per ten seconds: how often its main thread woke
// (the voluntary context switches of that thread: each rest of the loop ends in one) and the CPU
// time of the whole process, every thread included; the label names the threads that used more
// than 10 ms. BM_SdlWaitBaseline counts the same for a program that only opens a window and waits
// for SDL events on the same display: the floor an application at rest is measured against. Read
// the app's counters beside the baseline's; goal: no main-loop turn without a cause and no frame
// while nothing changes. The wakes left are the cloud and printer steps' one a second and the
// print panel's printer status poll; a frame the software renderer draws of this scene costs
// about a second of CPU, so any frame at rest shows at once. T3D_BINARY_DIR set to another
// build's folder measures that build's application.
#include <SDL.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/GridBox.h"
#include "tests/support/AppSession.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSpan = std::chrono::seconds(10);
// 6 faces x 289 x 289 cells x 2 triangles: just over a million.
constexpr int kDivisions = 289;

// What a process has used so far: CPU time of all its threads and the wakes of its main thread.
struct Usage {
    double cpuMs { 0 };
    uint64_t mainWakes { 0 };
};

// The CPU time in a /proc stat file (utime and stime), in milliseconds; its command name too.
double cpuMsOf(const std::string& statPath, std::string* name = nullptr)
{
    std::ifstream stat(statPath);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis, starting with the state (field 3).
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return 0;
    if (name)
        *name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
        words.push_back(word);
    if (words.size() <= 12)
        return 0;
    return (std::stod(words[11]) + std::stod(words[12])) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The CPU time of each thread of a process by thread id, with its name.
std::map<std::string, std::pair<std::string, double>> threadsOf(pid_t pid)
{
    std::map<std::string, std::pair<std::string, double>> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, std::filesystem::directory_options::skip_permission_denied)) {
        std::string name;
        const double ms = cpuMsOf(entry.path().string() + "/stat", &name);
        threads[entry.path().filename().string()] = { name, ms };
    }
    return threads;
}

Usage usageOf(pid_t pid)
{
    Usage usage;
    usage.cpuMs = cpuMsOf("/proc/" + std::to_string(pid) + "/stat");
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            usage.mainWakes = std::stoull(line.substr(line.find(':') + 1));
    return usage;
}

std::string previousLabel;

// Waits the span out and reports what the process used meanwhile, per ten seconds.
void measureRest(benchmark::State& state, pid_t pid, const std::string& prefix)
{
    const Usage before = usageOf(pid);
    const auto threadsBefore = threadsOf(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(kSpan);
    const Usage after = usageOf(pid);
    const auto threadsAfter = threadsOf(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double scale = 10.0 / seconds;
    state.counters[prefix + "wakes_per_10s"] = double(after.mainWakes - before.mainWakes) * scale;
    state.counters[prefix + "cpu_ms_per_10s"] = (after.cpuMs - before.cpuMs) * scale;
    // Which threads used the time: the label names those above 10 ms.
    std::string label;
    for (const auto& [id, thread] : threadsAfter) {
        auto it = threadsBefore.find(id);
        const double used = (thread.second - (it != threadsBefore.end() ? it->second.second : 0.0)) * scale;
        if (used >= 10.0)
            label += (label.empty() ? "" : " ") + thread.first + (id == std::to_string(pid) ? "(main)" : "") + "="
                + std::to_string(int(used)) + "ms";
    }
    previousLabel += (previousLabel.empty() ? "" : " | ") + prefix + label;
    state.SetLabel(previousLabel);
}

// Waits until the process has used less than a twentieth of a CPU in each of `seconds` seconds in
// a row: its start, a file's reading, a slicing and the frames after them are over.
bool waitForQuiet(pid_t pid, int seconds, int budgetMs)
{
    double last = usageOf(pid).cpuMs;
    int quietSeconds = 0;
    return t3dtest::waitUntil(
        [&] {
            const double now = usageOf(pid).cpuMs;
            quietSeconds = now - last < 50.0 ? quietSeconds + 1 : 0;
            last = now;
            return quietSeconds >= seconds;
        },
        budgetMs, 1000);
}

// A box of a million triangles, 60 mm a side, as binary STL.
bool writeMillionTriangleBox(const std::string& path)
{
    return benchbox::writeGridBox(path, kDivisions);
}

// The private display and the application on it, shared by the benchmarks.
struct Rig {
    t3dtest::AppSession app { "bench_app_idle" };
    bool started { false };

    Rig()
    {
        // The build's application and resources, as the tests find them.
        setenv("T3D_BINARY_DIR", T3D_BENCH_BINARY_DIR, 0);
        setenv("T3D_SOURCE_DIR", T3D_BENCH_SOURCE_DIR, 0);
        if (!t3dtest::AppSession::toolsPresent() || !app.displayReady())
            return;
        app.seedFirstStartAnswers();
        const std::string model = app.scratch().path() + "/million.stl";
        if (!writeMillionTriangleBox(model))
            return;
        started = app.start({ model }) && waitForQuiet(app.process(), 3, 300000);
    }
};

Rig& rig()
{
    static Rig r;
    return r;
}

void BM_AppAtRest(benchmark::State& state)
{
    previousLabel.clear();
    Rig& r = rig();
    if (!r.started) {
        state.SkipWithError("the application did not start on a private display (Xvfb, xdotool)");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        measureRest(state, r.app.process(), "design_");
        // Print mode slices the bed; the rest is measured once the G-code is shown and the panel
        // has settled (its last layouts follow the preview's first frame): three quiet seconds.
        r.app.key("ctrl+p");
        if (!r.app.waitForLog("Closing slicing bar ...", 600000) || !waitForQuiet(r.app.process(), 3, 300000)) {
            state.SkipWithError("print mode never came to rest");
            return;
        }
        measureRest(state, r.app.process(), "print_");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// A program that opens a window and only waits for SDL events; its process id. It runs until killed.
pid_t startWaitingSdlProgram()
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        _exit(1);
    SDL_Window* window = SDL_CreateWindow("baseline", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    if (!window)
        _exit(1);
    SDL_Event event;
    while (SDL_WaitEvent(&event))
        if (event.type == SDL_QUIT)
            break;
    _exit(0);
}

void BM_SdlWaitBaseline(benchmark::State& state)
{
    previousLabel.clear();
    Rig& r = rig();
    if (!r.app.displayReady()) {
        state.SkipWithError("no private display (Xvfb)");
        return;
    }
    for (auto _ : state) {
        const pid_t child = startWaitingSdlProgram();
        // Its window shown and its first events taken: the main thread has gone to rest.
        waitForQuiet(child, 1, 30000);
        const auto start = Clock::now();
        measureRest(state, child, "");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

}  // namespace

// The application is measured first: the baseline's window, shown on the same display, takes the
// keyboard from it and uncovers it when it closes, and each of those is a frame of its own.
BENCHMARK(BM_AppAtRest)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SdlWaitBaseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
