// What adding an account with a big library costs at start-up: its saved index and index at sync
// are read, checked against the hashes of its state file and kept. The library holds a million
// lines, about 81 MB of index text (a thousand folders of 999 designs of the design store each, whose
// short ids keep a line at about 82 bytes).
//   LoadLibrary      Cloud::AddLibrary over the saved set, read at once (tests and tools do)
//   LoadInBackground the same as the start-up and a sign-in add it: read on a worker while the
//                    main thread turns (each turn the cloud's ProcessEvents, then a 16 ms wait
//                    standing in for the rest of a frame) until the library has taken its set.
//                    "longest_turn_ms" is the longest the main thread spent in one call of the
//                    library's (the AddLibrary that starts the read included); "turns" counts them
// Each load runs in a process of its own, as the application's one load at start-up does: a
// load after another in one process would find the memory the first one touched and freed.
// "process_cpu_s" is the processor time of every thread of that process during the load, and
// "peak_rss_mb" its high-water mark (the library is made in another child process, so only the
// load counts).
//   ReadAndSplit     the baseline: the same two files read in megabyte blocks and cut into lines,
//                    nothing parsed or kept; the least any load does
//   ReadLinesOnly    the same read line by line through the stream
//   ParseLinesOnly   the same with each line parsed into an entry that is dropped at once
// What the sign-in's sync then costs the main thread, in the same kind of process, over the
// library just read (firstSyncDone not yet set, as a sign-in from the saved copy finds it): the
// first-form exchange's set written, the merge request made ready (this device's diff and the
// index's hash), the merge's reply (nothing changed elsewhere) applied and its set written.
//   SignInSyncInParts  the library's way: each road a part per main-loop turn (kSyncApplySlice),
//                      the turns run back to back as the application runs them while the work
//                      lasts, a turn that finds the work waiting for the writer followed by the
//                      application's short wait
//   SignInChangedElsewhereInParts the same when the merge's reply brings a folder another
//                      computer added
//   SignInAgreedInParts the same when the first-form exchange finds both sides agreeing: the
//                      first sync's index at sync made from the working index, and its set written
//   SignInSyncOneStep  the same work in one main-thread step per road, as the sign-in did it
//                      before (the whole index made into one string to hash it)
// "Time" runs from the library read to the last set saved ("synchronised"); "longest_turn_ms"
// is the longest turn; "turns" counts them; "above_empty_mb" the peak memory above that of the
// same process before the library was read (an empty start).
// Each of them runs, beside every sign-in and just before it in a process of its own, the
// plainest work such a sync could be: the saved set's files read and written into a new folder,
// synced, nothing parsed or made ("set_bytes_ms", the slowest of them). A slower or busier
// machine moves both alike, so the figures are also given against it: "time_per_set_bytes" (the
// sign-ins' time over the baseline's, summed) and "longest_turn_per_set_bytes" (the longest turn
// over the baseline's time beside it, the highest of the runs).
// What the same library costs a second computer of the account, whose first sync brings it whole:
// the merge's reply (every line an addition, about 83 MB of JSON) is parsed as the request worker
// parses it, then applied and saved a part per turn. The reply is made beforehand, outside the
// time.
//   SecondComputerReplyFromFile   the reply as it now arrives: into an unnamed file, read through
//                                 a mapping
//   SecondComputerReplyInMemory   the baseline: the same reply held in memory, as a reply under
//                                 the former 64 MB cap was
// "Time" runs from the reply's end to the set saved; "above_empty_mb" as above.
// Compare them in one run (the wall time, "Time", is what a user waits):
//   bench_cloud_library_load --benchmark_repetitions=5
// "text_mb" is the size of the index file, "files_mb" the size of both files read.
// T3D_BENCH_LIBRARY_HOME names a folder to keep the library in between runs (made there when
// missing); T3D_BENCH_LIBRARY_FOLDERS asks for fewer or more folders than a thousand when it is made.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "platform/HttpClient.h"
#include "core/CloudUtils.h"
#include "core/filesystem.h"
#include "core/futils.h"

namespace {

constexpr const char* kEmail = "bench@example.org";
constexpr int kFilesPerFolder = 999;

// A thousand folders; T3D_BENCH_LIBRARY_FOLDERS asks for fewer or more when profiling.
int folderCount()
{
    const char* asked = std::getenv("T3D_BENCH_LIBRARY_FOLDERS");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : 1000;
}

class SilentCloudMan : public ICloudMan {};

// Writes the saved library into the home. Run in a child process, so that what making it costs
// does not count in the peak memory of the loads measured here.
void makeLibrary(const std::string& path)
{
    {
        SilentCloudMan man;
        Cloud cloud { filesystem::path(path), man };
        auto library = cloud.AddLibrary(kEmail, 1);
        auto* top = static_cast<CloudFolderEntry*>(library->index.GetRoot().get());
        for (int f = 0, folders = folderCount(); f < folders; ++f) {
            auto folderEntry = top->CreateFolderChildEntry(("Set " + std::to_string(f)).c_str());
            library->index.Add(folderEntry);
            auto* inner = static_cast<CloudFolderEntry*>(folderEntry.get());
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name = "Box " + std::to_string(i) + ".y3d";
                const std::string id = std::to_string(10000000 + f * kFilesPerFolder + i);
                auto design = inner->CreateChildEntry(id.c_str(), name.c_str());
                design->SetVariable("file_size", 10000 + i);
                library->index.Add(design);
            }
        }
        library->indexAtSync = library->index;
        library->indexAtSyncHash = CloudUtils::GetHexSha1(library->indexAtSync.ToString());
        library->SetPassword("bench-password");
        library->SetSignedInOnce();
        library->Save(false);
        cloud.Save(false);
    }
}

// The home of the run, made in a child process and removed at its end; or the folder
// T3D_BENCH_LIBRARY_HOME names, kept, made only when it holds no library yet.
struct BenchHome {
    BenchHome()
    {
        const char* kept = std::getenv("T3D_BENCH_LIBRARY_HOME");
        if (kept && *kept) {
            path = kept;
            keep = true;
            struct stat status {};
            if (::stat((path + "/cloud/ident").c_str(), &status) == 0)
                return;
            std::filesystem::create_directories(path);
        } else {
            char pattern[] = "/tmp/t3d-bench-library-XXXXXX";
            const char* made = ::mkdtemp(pattern);
            path = made ? made : "";
        }
        if (path.empty())
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            makeLibrary(path);
            std::_Exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            path.clear();
    }
    ~BenchHome()
    {
        if (!keep && path.rfind("/tmp/t3d-bench-library-", 0) == 0)
            std::filesystem::remove_all(path);
    }
    std::string path;
    bool keep { false };
};

// A home holding one saved library of about a million lines, made once per run.
const std::string& home()
{
    static const BenchHome made;
    return made.path;
}

// Whether the run's library was made; a benchmark without it says so and measures nothing.
bool haveHome(benchmark::State& state)
{
    if (!home().empty())
        return true;
    state.SkipWithError("the library could not be made");
    return false;
}

// The processor time of the whole process so far, every thread's, in seconds.
double processSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What one load measured, handed from its process to the benchmark's.
struct LoadFigures {
    bool loaded { false };
    double seconds { 0 };
    double processor { 0 };
    double peakMb { 0 };
    double longestTurnMs { 0 };
    double turns { 0 };
};

// Runs a load in a fresh child process and hands back what it measured; nothing when the child
// failed.
template <class Load>
bool loadInChild(const Load& load, LoadFigures& figures)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const LoadFigures measured = load();
        const bool sent = ::write(channel[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
        std::_Exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    const bool received = child > 0 && ::read(channel[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    ::close(channel[0]);
    int status = 0;
    const bool ended = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return received && ended;
}

// Runs the load of each iteration in a process of its own and reports the figures.
template <class Load>
void measureLoads(benchmark::State& state, const Load& load, bool turns)
{
    if (!haveHome(state))
        return;
    LoadFigures total;
    for (auto _ : state) {
        LoadFigures figures;
        if (!loadInChild(load, figures) || !figures.loaded) {
            state.SkipWithError("the library did not load");
            return;
        }
        state.SetIterationTime(figures.seconds);
        total.processor += figures.processor;
        total.peakMb = std::max(total.peakMb, figures.peakMb);
        total.longestTurnMs = std::max(total.longestTurnMs, figures.longestTurnMs);
        total.turns += figures.turns;
    }
    state.counters["process_cpu_s"] = total.processor;
    state.counters["peak_rss_mb"] = total.peakMb;
    if (turns) {
        state.counters["longest_turn_ms"] = total.longestTurnMs;
        state.counters["turns"] = total.turns;
    }
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds the saved library to a cloud of its own through `add`, which hands it back once it has
// taken its set (or nothing), and measures what that cost in this process.
template <class Add>
LoadFigures measuredLoad(const Add& add)
{
    LoadFigures figures;
    const double before = processSeconds();
    const auto start = Clock::now();
    SilentCloudMan man;
    Cloud cloud { filesystem::path(home()), man };
    const std::shared_ptr<CloudLibrary> library = add(cloud, figures);
    if (!library)
        return figures;
    figures.seconds = secondsSince(start);
    figures.processor = processSeconds() - before;
    figures.peakMb = peakMegabytes();
    figures.loaded = library->IsSignedInOnce() && library->index.size() > 0;
    return figures;
}

void LoadLibrary(benchmark::State& state)
{
    measureLoads(
        state,
        [] { return measuredLoad([](Cloud& cloud, LoadFigures&) { return cloud.AddLibrary(kEmail, 1); }); },
        false);
}
BENCHMARK(LoadLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void LoadInBackground(benchmark::State& state)
{
    measureLoads(
        state,
        [] {
            return measuredLoad([](Cloud& cloud, LoadFigures& figures) {
                const auto timed = [&](const auto& call) {
                    const auto turnStart = Clock::now();
                    call();
                    figures.longestTurnMs = std::max(figures.longestTurnMs, secondsSince(turnStart) * 1000.0);
                    ++figures.turns;
                };
                std::shared_ptr<CloudLibrary> library;
                timed([&] { library = cloud.AddLibrary(kEmail, 1, true); });
                if (!library || !library->IsLoading())
                    return std::shared_ptr<CloudLibrary>();
                while (library->IsLoading()) {
                    timed([&] { cloud.ProcessEvents(); });
                    std::this_thread::sleep_for(std::chrono::milliseconds(16));
                }
                return library;
            });
        },
        true);
}
BENCHMARK(LoadInBackground)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The resident memory of this process now, in megabytes.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The files of the saved set, as the pointer of the library's folder names them.
std::vector<std::string> savedSetFiles()
{
    const std::string library = home() + "/cloud/" + kEmail;
    std::string generation;
    std::ifstream(library + "/current") >> generation;
    std::vector<std::string> files;
    for (const char* name : { "index", "index_at_sync", "state" })
        files.push_back(library + "/" + generation + "/" + name);
    return files;
}

// The baseline of a sign-in's sync: the saved set's bytes read and written into new files of a
// folder beside it, each synced, the folder removed after the time. Nothing in the process
// before it: each run starts as the sign-in's does.
LoadFigures setBytesOnly()
{
    LoadFigures figures;
    const std::vector<std::string> files = savedSetFiles();
    const std::string folder = home() + "/cloud/" + kEmail + "/bench-set-bytes";
    std::filesystem::remove_all(folder);
    const auto start = Clock::now();
    if (::mkdir(folder.c_str(), 0700) != 0)
        return figures;
    std::string block(1 << 20, '\0');
    bool ok = true;
    for (const std::string& file : files) {
        const int from = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string name = file.substr(file.rfind('/'));
        const int to = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ok = ok && from >= 0 && to >= 0;
        for (ssize_t got = 0; ok && (got = ::read(from, block.data(), block.size())) > 0;)
            ok = ::write(to, block.data(), static_cast<size_t>(got)) == got;
        ok = ok && ::fsync(to) == 0;
        if (from >= 0)
            ::close(from);
        if (to >= 0)
            ::close(to);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    figures.seconds = secondsSince(start);
    std::filesystem::remove_all(folder);
    figures.loaded = ok;
    return figures;
}

// The application's wait before it looks again at a sync waiting for the writer of its set.
constexpr auto kWriterWaitPace = std::chrono::milliseconds(5);

// Reads the library in a fresh process, then times `sync` (handed the library and a way to time
// one main-loop turn) from the end of the read to its end; the set's bytes read and written alone
// run just before it, in a process of their own.
template <class Sync>
void measureSync(benchmark::State& state, const Sync& sync)
{
    if (!haveHome(state))
        return;
    LoadFigures total;
    double aboveEmpty = 0;
    double baselineSeconds = 0;
    double slowestBaseline = 0;
    double longestTurnPerBaseline = 0;
    for (auto _ : state) {
        LoadFigures baseline;
        if (!loadInChild(setBytesOnly, baseline) || !baseline.loaded || baseline.seconds <= 0) {
            state.SkipWithError("the set's bytes could not be read and written");
            return;
        }
        LoadFigures figures;
        const bool ran = loadInChild(
            [&] {
                LoadFigures measured;
                // The empty start: the process before any library is read (the peak so far is
                // the parent's, which the child was forked from).
                const double empty = residentMegabytes();
                SilentCloudMan man;
                Cloud cloud { filesystem::path(home()), man };
                const std::shared_ptr<CloudLibrary> library = cloud.AddLibrary(kEmail, 1);
                if (!library || library->index.size() == 0)
                    return measured;
                const auto timed = [&](const auto& call) {
                    const auto turnStart = Clock::now();
                    call();
                    measured.longestTurnMs = std::max(measured.longestTurnMs, secondsSince(turnStart) * 1000.0);
                    ++measured.turns;
                };
                const double before = processSeconds();
                const auto start = Clock::now();
                sync(*library, timed);
                measured.seconds = secondsSince(start);
                measured.processor = processSeconds() - before;
                measured.peakMb = peakMegabytes() - empty;
                measured.loaded = library->firstSyncDone && !library->IsApplyingSync();
                return measured;
            },
            figures);
        if (!ran || !figures.loaded) {
            state.SkipWithError("the library did not load or sync");
            return;
        }
        state.SetIterationTime(figures.seconds);
        total.seconds += figures.seconds;
        total.processor += figures.processor;
        aboveEmpty = std::max(aboveEmpty, figures.peakMb);
        total.longestTurnMs = std::max(total.longestTurnMs, figures.longestTurnMs);
        total.turns += figures.turns;
        baselineSeconds += baseline.seconds;
        slowestBaseline = std::max(slowestBaseline, baseline.seconds);
        longestTurnPerBaseline = std::max(longestTurnPerBaseline, figures.longestTurnMs / (baseline.seconds * 1000.0));
    }
    state.counters["process_cpu_s"] = total.processor;
    state.counters["above_empty_mb"] = aboveEmpty;
    state.counters["longest_turn_ms"] = total.longestTurnMs;
    state.counters["turns"] = total.turns;
    state.counters["set_bytes_ms"] = slowestBaseline * 1000.0;
    state.counters["time_per_set_bytes"] = total.seconds / baselineSeconds;
    state.counters["longest_turn_per_set_bytes"] = longestTurnPerBaseline;
}

// The first-form exchange found changes on both sides: the first sync is done, and the merge
// follows.
void takeFirstFormReply(CloudLibrary& library)
{
    library.firstSyncDone = true;
    library.hasRemoteChanges = true;
    library.hasLocalChanges = true;
    library.remoteDiff.clear();
}

// Turns of the work a part each, as the application gives them while a sync is made ready or
// applied: back to back, with a short wait after one that found the writer behind.
void syncTurns(CloudLibrary& library, const auto& timed)
{
    bool more = true;
    while (more) {
        timed([&] { more = library.ContinueSyncApply(CloudLibrary::kSyncApplySlice); });
        if (more && library.IsSyncWaitingForWriter())
            std::this_thread::sleep_for(kWriterWaitPace);
    }
}

// The sign-in with its merge; `elsewhere` makes the merge's reply bring a folder another computer
// added, else nothing changed elsewhere.
void signInWithMerge(benchmark::State& state, bool elsewhere)
{
    measureSync(state, [elsewhere](CloudLibrary& library, const auto& timed) {
        takeFirstFormReply(library);
        timed([&] { library.BeginSyncApply(true); });
        syncTurns(library, timed);
        // The merge request: made ready, then posted (this cloud has no service: it fails
        // on the request worker, unseen).
        timed([&] { library.BeginSyncRequest(); });
        syncTurns(library, timed);
        // The merge's reply.
        library.remoteDiff.clear();
        if (elsewhere) {
            auto* top = static_cast<CloudFolderEntry*>(
                library.index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)).get());
            library.remoteDiff.additions.push_back(top->CreateFolderChildEntry("Made elsewhere"));
        }
        library.hasRemoteChanges = elsewhere;
        timed([&] { library.BeginSyncApply(false); });
        syncTurns(library, timed);
    });
}

void SignInSyncInParts(benchmark::State& state)
{
    signInWithMerge(state, false);
}
BENCHMARK(SignInSyncInParts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void SignInChangedElsewhereInParts(benchmark::State& state)
{
    signInWithMerge(state, true);
}
BENCHMARK(SignInChangedElsewhereInParts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void SignInAgreedInParts(benchmark::State& state)
{
    measureSync(state, [](CloudLibrary& library, const auto& timed) {
        // The first-form exchange found nothing to merge: the first sync is done.
        library.firstSyncDone = true;
        library.hasRemoteChanges = false;
        library.hasLocalChanges = false;
        library.remoteDiff.clear();
        timed([&] { library.BeginSyncApply(true); });
        syncTurns(library, timed);
    });
}
BENCHMARK(SignInAgreedInParts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void SignInSyncOneStep(benchmark::State& state)
{
    measureSync(state, [](CloudLibrary& library, const auto& timed) {
        takeFirstFormReply(library);
        // The first sync's save, then the first-form state's exit.
        timed([&] { library.Save(false); });
        timed([&] {
            library.indexAtSyncHash = CloudUtils::GetHexSha1(library.indexAtSync.ToString(false));
            library.Save(false);
        });
        // The merge state's entry.
        std::string newIndexHash;
        timed([&] {
            library.localDiff = CloudIndex::ComputeDiff(library.indexAtSync, library.index);
            newIndexHash = CloudUtils::GetHexSha1(library.index.ToString(true));
        });
        benchmark::DoNotOptimize(newIndexHash);
        // Its exit.
        library.remoteDiff.clear();
        library.hasRemoteChanges = false;
        timed([&] {
            library.index.ApplyDiff(library.remoteDiff);
            library.indexAtSync.ApplyDiff(library.localDiff);
            library.indexAtSync.ApplyDiff(library.remoteDiff);
            library.indexAtSyncHash = CloudUtils::GetHexSha1(library.indexAtSync.ToString(false));
            library.Save(false);
        });
    });
}
BENCHMARK(SignInSyncOneStep)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The merge reply that brings the saved library whole to a new computer, written into an unnamed
// file of `folder`; its descriptor and size.
int wholeLibraryReply(const std::string& folder, size_t& size)
{
    const std::string library = home() + "/cloud/" + kEmail;
    std::string generation;
    std::ifstream(library + "/current") >> generation;
    const std::string indexFile = library + "/" + generation + "/index";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    std::string text = R"({"success":true,"data":{"success":true,"status_code":"200","total_space_allowed_bytes":1073741824,)"
                       R"("total_space_used_bytes":0,"diff":{"additions":[)";
    std::ifstream in(indexFile, std::ios::binary);
    bool first = true;
    size = 0;
    const auto flush = [&] {
        size += text.size();
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        text.clear();
        return written;
    };
    for (std::string line; std::getline(in, line);) {
        text += first ? "\"" : ",\"";
        first = false;
        // Index lines hold no quote, backslash or control character.
        text += line;
        text += '"';
        if (text.size() > (1u << 20) && !flush())
            return -1;
    }
    text += R"(],"deletions":[],"moves":[]}}})";
    if (!flush())
        return -1;
    return fd;
}

// A new computer's library taking the reply: parsed as the request worker parses it, then taken
// and applied a part per turn.
template <class MakeReply>
void measureSecondComputer(benchmark::State& state, const MakeReply& makeReply)
{
    if (!haveHome(state))
        return;
    LoadFigures total;
    double aboveEmpty = 0;
    double replyMb = 0;
    for (auto _ : state) {
        LoadFigures figures;
        const bool ran = loadInChild(
            [&] {
                LoadFigures measured;
                const double empty = residentMegabytes();
                char pattern[] = "/tmp/t3d-bench-second-XXXXXX";
                const char* made = ::mkdtemp(pattern);
                if (!made)
                    return measured;
                const std::string second = made;
                size_t size = 0;
                const int fd = wholeLibraryReply(second, size);
                if (fd < 0)
                    return measured;
                {
                    SilentCloudMan man;
                    Cloud cloud { filesystem::path(second), man };
                    const std::shared_ptr<CloudLibrary> library = cloud.AddLibrary(kEmail, 1);
                    library->SetSignedInOnce();
                    library->firstSyncDone = true;
                    const double before = processSeconds();
                    const auto start = Clock::now();
                    {
                        platform::HttpReply reply;
                        makeReply(reply, fd, size);
                        // The request worker's part, then the main thread's turns.
                        // (The syncing state's own request fails at once here, having no
                        // service: its worker is let go before the reply is handled.)
                        library->stateMachine.ChangeState(&CloudLibraryStates::syncing);
                        library->stateMachine.Shutdown();
                        CloudLibraryStates::syncing.HandleResponse(*library, reply);
                    }
                    const auto timed = [&](const auto& call) {
                        const auto turnStart = Clock::now();
                        call();
                        measured.longestTurnMs = std::max(measured.longestTurnMs, secondsSince(turnStart) * 1000.0);
                        ++measured.turns;
                    };
                    timed([&] { library->onResponseTaken(); });
                    bool more = true;
                    while (more)
                        timed([&] { more = library->isPreparingState(); });
                    measured.seconds = secondsSince(start);
                    measured.processor = processSeconds() - before;
                    measured.peakMb = peakMegabytes() - empty;
                    measured.loaded = library->lastResult == 0 && library->index.size() > 1000000;
                    measured.turns = static_cast<double>(size) / (1024.0 * 1024.0);
                    library->StopThreads();
                }
                std::filesystem::remove_all(second);
                return measured;
            },
            figures);
        if (!ran || !figures.loaded) {
            state.SkipWithError("the reply was not applied");
            return;
        }
        state.SetIterationTime(figures.seconds);
        total.processor += figures.processor;
        aboveEmpty = std::max(aboveEmpty, figures.peakMb);
        total.longestTurnMs = std::max(total.longestTurnMs, figures.longestTurnMs);
        replyMb = figures.turns;
    }
    state.counters["process_cpu_s"] = total.processor;
    state.counters["above_empty_mb"] = aboveEmpty;
    state.counters["longest_turn_ms"] = total.longestTurnMs;
    state.counters["reply_mb"] = replyMb;
}

void SecondComputerReplyFromFile(benchmark::State& state)
{
    measureSecondComputer(state, [](platform::HttpReply& reply, int fd, size_t size) {
        reply.status = 200;
        reply.spilledBody = std::make_shared<platform::SpilledBody>(::dup(fd), size);
    });
}
BENCHMARK(SecondComputerReplyFromFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void SecondComputerReplyInMemory(benchmark::State& state)
{
    measureSecondComputer(state, [](platform::HttpReply& reply, int fd, size_t size) {
        reply.status = 200;
        reply.body.resize(size);
        benchmark::DoNotOptimize(::pread(fd, reply.body.data(), size, 0));
    });
}
BENCHMARK(SecondComputerReplyInMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The two index files of the saved library.
std::vector<std::string> indexFiles()
{
    SilentCloudMan man;
    Cloud cloud { filesystem::path(home()), man };
    auto library = cloud.AddLibrary(kEmail, 1);
    return { library->SavedFilePath("index").str('/'), library->SavedFilePath("index_at_sync").str('/') };
}

void ReadLinesOnly(benchmark::State& state)
{
    if (!haveHome(state))
        return;
    const std::vector<std::string> files = indexFiles();
    size_t bytes = 0;
    size_t indexBytes = 0;
    for (auto _ : state) {
        size_t lines = 0;
        bytes = 0;
        for (const std::string& file : files) {
            if (&file == &files[1])
                indexBytes = bytes;
            std::ifstream in(file, std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                ++lines;
                bytes += line.size() + 1;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["text_mb"] = static_cast<double>(indexBytes) / (1024.0 * 1024.0);
    state.counters["files_mb"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(ReadLinesOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void ReadAndSplit(benchmark::State& state)
{
    if (!haveHome(state))
        return;
    const std::vector<std::string> files = indexFiles();
    std::string block(1 << 20, '\0');
    for (auto _ : state) {
        size_t lines = 0;
        size_t bytes = 0;
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            while (in) {
                in.read(block.data(), static_cast<std::streamsize>(block.size()));
                const size_t got = static_cast<size_t>(in.gcount());
                for (const char* at = block.data(); (at = static_cast<const char*>(std::memchr(at, '\n', got - static_cast<size_t>(at - block.data()))));
                     ++at)
                    ++lines;
                bytes += got;
            }
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(ReadAndSplit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void ParseLinesOnly(benchmark::State& state)
{
    if (!haveHome(state))
        return;
    const std::vector<std::string> files = indexFiles();
    for (auto _ : state) {
        size_t entries = 0;
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            for (std::string line; std::getline(in, line);)
                entries += CloudEntry::Deserialize(line) ? 1 : 0;
        }
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(ParseLinesOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
