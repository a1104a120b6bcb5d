// What adding an account with a big library costs at start-up: its saved index and index at sync
// are read, checked against the hashes of its state file and kept. The library holds a million
// lines, about 81 MB of index text (a thousand folders of 999 designs of the design store each, whose
// short ids keep a line at about 82 bytes).
//   LoadLibrary      Cloud::AddLibrary over the saved set, as the start-up does
//   ReadLinesOnly    the baseline: the same two files read line by line, nothing parsed or kept;
//                    the least any load does
//   ParseLinesOnly   the same with each line parsed into an entry that is dropped at once
// Compare them in one run:
//   bench_cloud_library_load --benchmark_repetitions=3
// The load's peak memory is "peak_rss_mb" (the process's high-water mark: the library is made in
// a child process, so only the loads count), beside "text_mb", the size of the index file, and
// "files_mb", the size of both files read.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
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

// The home of the run, removed at its end.
struct BenchHome {
    BenchHome()
    {
        char pattern[] = "/tmp/t3d-bench-library-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made ? made : "";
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
        if (path.rfind("/tmp/t3d-bench-library-", 0) == 0)
            std::filesystem::remove_all(path);
    }
    std::string path;
};

// A home holding one saved library of about a million lines, made once per run.
const std::string& home()
{
    static const BenchHome made;
    return made.path;
}

void reportPeak(benchmark::State& state)
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void LoadLibrary(benchmark::State& state)
{
    const std::string& shared = home();
    if (shared.empty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
    for (auto _ : state) {
        SilentCloudMan man;
        Cloud cloud { filesystem::path(shared), man };
        auto library = cloud.AddLibrary(kEmail, 1);
        if (!library || !library->IsSignedInOnce())
            state.SkipWithError("the library did not load");
        benchmark::DoNotOptimize(library->index.size());
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    reportPeak(state);
}
BENCHMARK(LoadLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    if (home().empty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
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
BENCHMARK(ReadLinesOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

void ParseLinesOnly(benchmark::State& state)
{
    if (home().empty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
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
BENCHMARK(ParseLinesOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
