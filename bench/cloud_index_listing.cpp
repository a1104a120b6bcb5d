// What showing a folder of the million-entry library costs the main thread: the library page lists
// the folder with its child folders' counts of files (GetChildrenOf with counts), and the saves
// and the held-save checks look a name up in a folder (GetChildEntryByName). The library is the
// one bench_cloud_library_load makes (a thousand folders of 999 designs of the design store each,
// in the root), read from its text as a sign-in reads it.
//   ListRoot / ListRootByWalk         the root: a thousand folders with their counts, and the
//                                     special folders
//   ListFolder / ListFolderByWalk     one of the thousand folders: its 999 designs
//   NameInRoot / NameInRootByWalk     a folder's name looked up in the root
// Each "...ByWalk" is the baseline run beside it: the plainest way to the same answer, a walk over
// every entry below the folder in path order (counting each child folder's files as it passes
// them). Compare them in one run:
//   bench_cloud_index_listing --benchmark_repetitions=5
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 999;

struct Library {
    Library()
    {
        CloudIndex made;
        made.AddSpecialFolders();
        auto* top = static_cast<CloudFolderEntry*>(made.GetRoot().get());
        for (int f = 0; f < kFolders; ++f) {
            auto folder = top->CreateFolderChildEntry(("Set " + std::to_string(f)).c_str());
            made.Add(folder);
            auto* inner = static_cast<CloudFolderEntry*>(folder.get());
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string id = std::to_string(10000000 + f * kFilesPerFolder + i);
                auto design = inner->CreateChildEntry(id.c_str(), ("Box " + std::to_string(i) + ".y3d").c_str());
                design->SetVariable("file_size", 10000 + i);
                made.Add(design);
            }
            if (f == kFolders / 2)
                middle = folder->GetId();
        }
        std::istringstream in(made.ToString());
        index.Deserialize(in, true);
        root = index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_ROOT));
        folder = index.FindEntryById(CloudEntry::CreateEmptyEntry(middle.c_str()));
    }
    CloudIndex index;
    std::string middle;
    std::shared_ptr<CloudEntry> root;
    std::shared_ptr<CloudEntry> folder;
};

Library& library()
{
    static Library made;
    return made;
}

// The listing by a walk over everything below the folder, each child folder counting the files
// that follow it directly in it.
CloudIndex::EntryList listByWalk(const CloudIndex& index, const std::shared_ptr<CloudEntry>& folder)
{
    CloudIndex::EntryList result;
    auto* parent = static_cast<CloudFolderEntry*>(folder.get());
    auto firstFile = result.end();
    CloudFolderEntry* counted = nullptr;
    int count = 0;
    const auto& byPath = index.ByPath();
    auto it = parent->GetDepth() == 1 ? byPath.begin() : std::next(byPath.find(folder));
    for (; it != byPath.end() && (*it)->IsDescendantOf(parent); ++it) {
        const std::shared_ptr<CloudEntry>& e = *it;
        if (e.get() == parent)
            continue;
        if (e->GetDepth() == parent->GetDepth() + 1) {
            if (e->IsFolderPlaceholder()) {
                result.insert(firstFile, e);
                if (counted)
                    counted->SetNumberOfChildren(count);
                counted = static_cast<CloudFolderEntry*>(e.get());
                count = 0;
            } else if (!e->HasFlag(LocallyRemoved)) {
                result.push_back(e);
                if (firstFile == result.end())
                    firstFile = std::prev(result.end());
            }
        } else if (counted && !e->IsFolderPlaceholder() && !e->HasFlag(LocallyRemoved) && e->IsChildOf(counted)) {
            ++count;
        }
    }
    if (counted)
        counted->SetNumberOfChildren(count);
    return result;
}

void ListRoot(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.index.GetChildrenOf(lib.root, true));
    state.counters["listed"] = static_cast<double>(lib.index.GetChildrenOf(lib.root, true).size());
}
BENCHMARK(ListRoot)->Unit(benchmark::kMicrosecond);

void ListRootByWalk(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(listByWalk(lib.index, lib.root));
    state.counters["listed"] = static_cast<double>(listByWalk(lib.index, lib.root).size());
}
BENCHMARK(ListRootByWalk)->Unit(benchmark::kMicrosecond);

void ListFolder(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.index.GetChildrenOf(lib.folder, true));
}
BENCHMARK(ListFolder)->Unit(benchmark::kMicrosecond);

void ListFolderByWalk(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(listByWalk(lib.index, lib.folder));
}
BENCHMARK(ListFolderByWalk)->Unit(benchmark::kMicrosecond);

void NameInRoot(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.index.GetChildEntryByName(lib.root, "Set 500"));
}
BENCHMARK(NameInRoot)->Unit(benchmark::kMicrosecond);

void NameInRootByWalk(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
        std::shared_ptr<CloudEntry> found;
        for (const auto& e : listByWalk(lib.index, lib.root)) {
            if (e->GetName() == "Set 500" && !e->HasFlag(LocallyRemoved)) {
                found = e;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(NameInRootByWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
