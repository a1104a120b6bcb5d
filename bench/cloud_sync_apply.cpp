// What a large sync reply costs the main loop: a diff of about 500,000 added entries (500 folders
// of 999 files) is applied to a library, to its index at sync, hashed and saved as a new set.
//   ApplyInParts   the library's way: a part per main-loop turn of kSyncApplySlice, the disk's
//                  syncs and the set's switch on a worker
//   ApplyInOneStep the baseline: everything in one main-thread step, as the syncing state's exit
//                  did it
// "longest_step_ms" is the longest time the main loop was held in one turn (the window stands
// still that long), "longest_step_cpu_ms" the most processor time one turn took (what the turn
// costs without the other programs of a loaded machine), "turns" the turns taken (a turn that
// finds the writer behind returns at once); the benchmark's own time is the whole work.
//   bench_cloud_sync_apply --benchmark_repetitions=3
// T3D_BENCH_DIFF_FOLDERS asks for fewer or more folders.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "core/filesystem.h"

namespace {

constexpr const char* kEmail = "bench@example.org";
constexpr int kFilesPerFolder = 999;

int folderCount()
{
    const char* asked = std::getenv("T3D_BENCH_DIFF_FOLDERS");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : 500;
}

class SilentCloudMan : public ICloudMan {};

// The processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A home for one run, removed with it.
struct Home {
    Home()
    {
        char pattern[] = "/tmp/t3d-bench-sync-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made ? made : "";
    }
    ~Home()
    {
        if (path.rfind("/tmp/t3d-bench-sync-", 0) == 0)
            std::filesystem::remove_all(path);
    }
    std::string path;
};

// A signed-in library holding the special folders, and a sync reply's diff adding the folders and
// their files, read from index lines as a reply's are.
struct Prepared {
    Prepared() : cloud(filesystem::path(home.path), man), library(cloud.AddLibrary(kEmail, 1))
    {
        library->SetSignedInOnce();
        library->firstSyncDone = true;
        library->indexAtSync.InitWithNonLocalEntries(library->index);
        library->indexAtSyncHash = CloudUtils::GetHexSha1(library->indexAtSync.ToString());
        library->Save(false);
        auto* top = static_cast<CloudFolderEntry*>(
            library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)).get());
        for (int f = 0, folders = folderCount(); f < folders; ++f) {
            auto folder = top->CreateFolderChildEntry(("Folder " + std::to_string(f)).c_str());
            library->remoteDiff.additions.push_back(CloudEntry::Deserialize(folder->GetData()));
            auto* inner = static_cast<CloudFolderEntry*>(folder.get());
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name = "design " + std::to_string(i) + ".y3d";
                const std::string hash = CloudUtils::GetHexSha1(name + std::to_string(f));
                auto file = inner->CreateUserFileChildEntry(name.c_str(), 1000 + i, "bench", hash.c_str(), nullptr);
                file->RemoveVariable("_loc");
                library->remoteDiff.additions.push_back(CloudEntry::Deserialize(file->GetData()));
            }
        }
        library->hasRemoteChanges = true;
    }
    Home home;
    SilentCloudMan man;
    Cloud cloud;
    std::shared_ptr<CloudLibrary> library;
};

void report(benchmark::State& state, double longestMs, double longestCpuMs, size_t turns, const CloudLibrary& library)
{
    state.counters["longest_step_ms"] = longestMs;
    state.counters["longest_step_cpu_ms"] = longestCpuMs;
    state.counters["turns"] = static_cast<double>(turns);
    state.counters["entries"] = static_cast<double>(library.index.size());
}

void ApplyInParts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto prepared = std::make_unique<Prepared>();
        CloudLibrary& library = *prepared->library;
        state.ResumeTiming();
        double longest = 0;
        double longestCpu = 0;
        size_t turns = 0;
        library.BeginSyncApply(false);
        for (bool more = true; more; ++turns) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            more = library.ContinueSyncApply(CloudLibrary::kSyncApplySlice);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpuStart);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        report(state, longest, longestCpu, turns, library);
        prepared.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ApplyInParts)->Unit(benchmark::kMillisecond)->Iterations(1);

void ApplyInOneStep(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto prepared = std::make_unique<Prepared>();
        CloudLibrary& library = *prepared->library;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        library.index.ApplyDiff(library.remoteDiff);
        library.indexAtSync.ApplyDiff(library.localDiff);
        library.indexAtSync.ApplyDiff(library.remoteDiff);
        library.indexAtSyncHash = CloudUtils::GetHexSha1(library.indexAtSync.ToString());
        library.Save(false);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = threadCpuMs() - cpuStart;
        state.PauseTiming();
        report(state, took, cpu, 1, library);
        prepared.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ApplyInOneStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
