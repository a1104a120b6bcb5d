// Slicing through the application beside the slicing engine alone, measured from outside: the
// built application under a private X server opens a box of about 50,000 or a million triangles,
// print mode is asked for (Ctrl+P) and the clock runs until the slicing bar closes on the sliced
// bed. While it runs, the engine the application started is found among its children and the
// STL and settings it was given are kept in the benchmark's folder; once the application is done,
// the same engine runs alone on them with the same arguments. Each round does both, one after the other, so
// the two share the machine's state; run with --benchmark_repetitions=3 (or more) and read the
// repetitions' min and median.
// Counters per round: app_s (Ctrl+P to the slicing bar closed, the bed's preview included),
// engine_in_app_s (the engine's lifetime inside the application's run), to_engine_s (Ctrl+P to
// the engine started: the click's own work), engine_alone_s, and the ratios app_ratio and
// engine_ratio (the engine's run in the application over its run alone: what the application
// took from it meanwhile), app_outside_engine_s (app_s less the engine's run in it: the
// application's own time before the engine starts and after it ends, which the engine's waits
// do not blur), and app_cpu_beside_engine: the processor time the application used
// while its engine ran, over the engine's run (0.5 is half a core taken from the engine), which a
// busy machine disturbs less than the times. engine_cpu_in_app_s and engine_cpu_alone_s are the
// engine's own processor time in each run: the same time over a longer run is an engine that
// waited, not one that was starved. engine_slept_in_app and engine_slept_alone say whether the
// engine's layer writer put a thread to sleep for half a second in that run (its own way of
// waiting for a layer, which any pause of its other thread may bring about): compare rounds in
// which neither side slept. T3D_BINARY_DIR set to another build's folder
// measures that build.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/GridBox.h"
#include "tests/support/AppSession.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A file's bytes; empty when it cannot be read. The files of /proc vanish with their process, and
// a read of one that ended meanwhile fails (ESRCH): that is a process gone, not the benchmark's end.
std::string readWhole(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            text.clear();
            break;
        }
        text.append(chunk, size_t(got));
    }
    ::close(fd);
    return text;
}

// A process's parent and state from its stat file; false when it is gone.
bool parentAndState(const std::string& pid, pid_t& parent, char& state)
{
    const std::string stat = readWhole("/proc/" + pid + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size())
        return false;
    state = stat[close + 2];
    parent = pid_t(std::atol(stat.c_str() + close + 4));
    return true;
}

// The CPU time a process has used so far (utime and stime), in milliseconds.
double cpuMsOf(pid_t pid)
{
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields 14 and 15, counted from the state (field 3) after the command's parenthesis.
    std::vector<std::string> words;
    for (size_t at = close + 2; at < stat.size();) {
        const size_t end = std::min(stat.find(' ', at), stat.size());
        words.push_back(stat.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() <= 12)
        return 0;
    return (std::stod(words[11]) + std::stod(words[12])) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Until the process has used less than a twentieth of a CPU in each of three seconds in a row:
// its start, the model's reading and the frames after them are over.
bool waitForQuiet(pid_t pid)
{
    double last = cpuMsOf(pid);
    int quietSeconds = 0;
    return t3dtest::waitUntil(
        [&] {
            const double now = cpuMsOf(pid);
            quietSeconds = now - last < 50.0 ? quietSeconds + 1 : 0;
            last = now;
            return quietSeconds >= 3;
        },
        300000, 1000);
}

// The engine the application started: its process id and its arguments.
struct EngineRun {
    std::string pid;
    std::vector<std::string> args;
    std::string folder;             // its working folder
    std::vector<std::string> env;   // its environment
};

// The NUL-separated words of a /proc file (cmdline, environ).
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\0', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The value after a flag in an argument list ("-l" the STL, "-j" the settings, "-o" the G-code);
// null when the list has none.
std::string* argumentAfter(std::vector<std::string>& args, const std::string& flag)
{
    auto it = std::find(args.begin(), args.end(), flag);
    return it != args.end() && it + 1 != args.end() ? &*(it + 1) : nullptr;
}

// The paths in a folder of /proc, none once it is gone: the process or thread it lists may end
// while it is read, which a range-for over a directory iterator would throw for, ending the
// benchmark with the application it started left running.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
        paths.push_back(it->path().string());
    return paths;
}

// The engine among the application's children. Each of its threads lists the children it
// started: reading those few files every few milliseconds costs the watched machine next to
// nothing, where a walk over every process would take a good part of a core from the
// application it measures.
std::optional<EngineRun> findEngineOf(pid_t app)
{
    for (const std::string& task : entriesOf("/proc/" + std::to_string(app) + "/task")) {
        const std::string children = readWhole(task + "/children");
        for (size_t at = 0; at < children.size();) {
            const size_t end = std::min(children.find(' ', at), children.size());
            const std::string pid = children.substr(at, end - at);
            at = end + 1;
            pid_t parent = 0;
            char state = 0;
            if (pid.empty() || !parentAndState(pid, parent, state) || parent != app || state == 'Z')
                continue;
            if (readWhole("/proc/" + pid + "/comm").rfind("CuraEngine", 0) != 0)
                continue;
            EngineRun run { pid, wordsOf(readWhole("/proc/" + pid + "/cmdline")), {}, {} };
            // Taken only with its whole command line: one read as the process ends comes back
            // empty, and the engine's inputs could not be named.
            if (!argumentAfter(run.args, "-l") || !argumentAfter(run.args, "-j") || !argumentAfter(run.args, "-o"))
                continue;
            std::error_code failed;
            run.folder = std::filesystem::read_symlink("/proc/" + pid + "/cwd", failed).string();
            run.env = wordsOf(readWhole("/proc/" + pid + "/environ"));
            return run;
        }
    }
    return std::nullopt;
}

// Whether one of the engine's threads is in a timed sleep now. The engine's layer writer puts a
// thread that finds no layer to take to sleep for half a second, and the run waits for it at its
// end: a round with such a sleep measures that wait, on whichever side it fell.
bool engineSleeping(const std::string& pid)
{
    for (const std::string& task : entriesOf("/proc/" + pid + "/task"))
        if (readWhole(task + "/wchan").find("nanosleep") != std::string::npos)
            return true;
    return false;
}

bool engineRunning(const std::string& pid)
{
    pid_t parent = 0;
    char state = 0;
    return parentAndState(pid, parent, state) && state != 'Z';
}

// Runs a program to its end in a folder with an environment, its output to a file; its wall
// time in seconds, or a negative figure when it failed, with its wait status in `status`.
double runTimed(const std::vector<std::string>& words, const std::string& folder, const std::vector<std::string>& env,
                const std::string& outputPath, int& status, double& cpuSeconds, bool& slept)
{
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The engine's chatter would drown the benchmark's table.
        if (!freopen(outputPath.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0 || (!folder.empty() && chdir(folder.c_str()) != 0))
            _exit(126);
        std::vector<char*> argv, envp;
        for (const auto& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    status = 0;
    struct rusage used {};
    // Looked at as often as the application's engine is, so that both sides pay the same.
    slept = false;
    pid_t ended = 0;
    while (child > 0 && (ended = wait4(child, &status, WNOHANG, &used)) == 0) {
        slept = slept || engineSleeping(std::to_string(child));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (child < 0 || ended != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    cpuSeconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    return secondsSince(start);
}

void BM_SliceThroughApplication(benchmark::State& state)
{
    const int divisions = int(state.range(0));
    // T3D_BENCH_TIMELINE=1 prints, from Ctrl+P on, each new line of the application's log and
    // each change of its loop's rest report (rest or busy, after how many frames).
    const char* timelineSetting = std::getenv("T3D_BENCH_TIMELINE");
    const bool timeline = timelineSetting && *timelineSetting == '1';
    setenv("T3D_BINARY_DIR", T3D_BENCH_BINARY_DIR, 0);
    setenv("T3D_SOURCE_DIR", T3D_BENCH_SOURCE_DIR, 0);
    for (auto _ : state) {
        t3dtest::AppSession app { "bench_app_slicing" };
        if (!t3dtest::AppSession::toolsPresent() || !app.displayReady()) {
            state.SkipWithError("no private display (Xvfb, xdotool)");
            return;
        }
        app.seedFirstStartAnswers();
        const std::string model = app.scratch().path() + "/box.stl";
        if (!benchbox::writeGridBox(model, divisions) || !app.start({ model }) || !waitForQuiet(app.process())) {
            state.SkipWithError("the application did not open the model");
            return;
        }
        // The application's run: Ctrl+P to the slicing bar closed, the engine watched meanwhile.
        // The window has the keyboard before the clock starts, and the key is typed from here:
        // starting a tool to type it would be timed as the application's work.
        app.focusMainWindow();
        size_t shownLog = app.logText().size();
        std::string shownRest;
        const auto start = Clock::now();
        if (!app.typeKeys("ctrl+p")) {
            state.SkipWithError("the display has no key for Ctrl+P");
            return;
        }
        std::optional<EngineRun> engine;
        double toEngine = 0, engineInApp = 0, appCpuAtEngine = 0, appCpuBesideEngine = 0, engineCpuMs = 0;
        bool sleptInApp = false;
        Clock::time_point engineSeen;
        std::vector<std::string> copied;
        const bool closed = t3dtest::waitUntil(
            [&] {
                if (!engine) {
                    engine = findEngineOf(app.process());
                    if (engine) {
                        engineSeen = Clock::now();
                        toEngine = secondsSince(start);
                        appCpuAtEngine = cpuMsOf(app.process());
                        // Its inputs are kept at once in the benchmark's own folder: the STL is
                        // removed once the bed is sliced, and the application empties its job
                        // folder when it quits, so a copy beside the originals would be gone
                        // before the engine runs alone. A second link to each file costs the
                        // running engine nothing; a copy is the fallback across file systems. The
                        // settings name no other file.
                        copied = engine->args;
                        for (const char* flag : { "-l", "-j" }) {
                            std::string& path = *argumentAfter(copied, flag);
                            const std::string copy = app.scratch().path() + "/alone" + std::filesystem::path(path).extension().string();
                            std::error_code failed;
                            std::filesystem::remove(copy, failed);
                            std::filesystem::create_hard_link(path, copy, failed);
                            if (failed)
                                std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, failed);
                            path = failed ? std::string() : copy;
                        }
                        *argumentAfter(copied, "-o") = app.scratch().path() + "/alone.gcode";
                    }
                } else if (engineInApp == 0 && engineRunning(engine->pid)) {
                    // Its last reading before it ends: once reaped it has no stat file to read.
                    engineCpuMs = std::max(engineCpuMs, cpuMsOf(pid_t(std::atol(engine->pid.c_str()))));
                    sleptInApp = sleptInApp || engineSleeping(engine->pid);
                } else if (engineInApp == 0) {
                    engineInApp = std::chrono::duration<double>(Clock::now() - engineSeen).count();
                    appCpuBesideEngine = (cpuMsOf(app.process()) - appCpuAtEngine) / 1000.0;
                }
                const std::string log = app.logText();
                if (timeline) {
                    // What the application said and whether its loop drew, as it happened.
                    const std::optional<std::string> rest = app.restReport();
                    const std::string report = rest ? *rest : std::string();
                    if (log.size() > shownLog || report != shownRest) {
                        std::fprintf(stderr, "%7.0f ms  [%s] %s", secondsSince(start) * 1000.0, report.c_str(),
                                     log.substr(std::min(shownLog, log.size())).c_str());
                        if (log.size() <= shownLog)
                            std::fputc('\n', stderr);
                        shownLog = log.size();
                        shownRest = report;
                    }
                }
                return log.find("Closing slicing bar ...") != std::string::npos;
            },
            900000, 5);
        const double appSeconds = secondsSince(start);
        // Its way out (a question about the unsaved scene) is not measured: the application
        // goes at once, and its engine is done.
        app.killHard();
        if (!closed || !engine || argumentAfter(copied, "-l")->empty() || argumentAfter(copied, "-j")->empty()) {
            state.SkipWithError("the application did not slice the bed through its engine");
            return;
        }
        // The same engine, arguments and inputs on their own.
        int status = 0;
        double aloneCpu = 0;
        bool sleptAlone = false;
        const double alone = runTimed(copied, engine->folder, engine->env, app.scratch().path() + "/alone.log", status,
                                      aloneCpu, sleptAlone);
        if (alone <= 0) {
            const std::string said = readWhole(app.scratch().path() + "/alone.log");
            static std::string why;
            why = "the engine alone (" + copied.front() + ") failed on the application's inputs (wait status "
                  + std::to_string(status) + "): " + said.substr(said.size() > 300 ? said.size() - 300 : 0);
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(appSeconds);
        state.counters["app_s"] = appSeconds;
        state.counters["to_engine_s"] = toEngine;
        state.counters["engine_in_app_s"] = engineInApp;
        state.counters["engine_alone_s"] = alone;
        state.counters["app_ratio"] = appSeconds / alone;
        state.counters["engine_ratio"] = engineInApp / alone;
        state.counters["app_outside_engine_s"] = appSeconds - engineInApp;
        state.counters["app_cpu_beside_engine"] = engineInApp > 0 ? appCpuBesideEngine / engineInApp : 0;
        state.counters["engine_cpu_in_app_s"] = engineCpuMs / 1000.0;
        state.counters["engine_cpu_alone_s"] = aloneCpu;
        state.counters["engine_slept_in_app"] = sleptInApp ? 1 : 0;
        state.counters["engine_slept_alone"] = sleptAlone ? 1 : 0;
    }
}

double minimumOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// 6 x 65 x 65 x 2 = 50,700 triangles and 6 x 289 x 289 x 2 = 1,002,252.
BENCHMARK(BM_SliceThroughApplication)
    ->Arg(65)
    ->Arg(289)
    ->Iterations(1)
    ->ComputeStatistics("min", minimumOf)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
