#include "cloud/CloudIndex.h"

#include <SDL_log.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

#include "core/CloudUtils.h"

namespace {

bool isLocalFile(const CloudEntry& e)
{
    return e.type == UserFile && e.HasVariable("_loc");
}

// Whether two entries have the same index line, found without keeping either line.
bool sameLine(const CloudEntry& a, const CloudEntry& b)
{
    if (a.id != b.id || a.path != b.path)
        return false;
    thread_local std::string line;
    line.clear();
    a.AppendData(line);
    return b.HasData(line);
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerText(std::string text)
{
    for (char& c : text)
        c = lowered(c);
    return text;
}

bool isQuerySeparator(char c)
{
    return c == ',' || c == ' ' || c == ';' || c == '.';
}

std::string trimmedSpaces(const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// The words and phrases of a search text.
void parseQuery(const std::string& query, std::vector<std::string>& words, std::vector<std::string>& phrases)
{
    size_t i = 0;
    for (;;) {
        while (i < query.size() && isQuerySeparator(query[i]))
            ++i;
        if (i >= query.size())
            return;
        if (query[i] == '"') {
            const size_t close = query.find('"', i + 1);
            if (close != std::string::npos) {
                const std::string phrase = trimmedSpaces(query.substr(i + 1, close - i - 1));
                if (!phrase.empty())
                    phrases.push_back(lowerText(phrase));
                i = close + 1;
                continue;
            }
            ++i;
        }
        size_t end = i;
        while (end < query.size() && !isQuerySeparator(query[end]) && query[end] != '"')
            ++end;
        if (end == i)
            return;
        words.push_back(lowerText(query.substr(i, end - i)));
        i = end;
    }
}

// A pool's blocks are of two megabytes, each one huge page where the system gives them: a
// million-entry index touches a page of nodes per hundred entries otherwise, and a fault per page
// costs more than all the work on what the page holds.
constexpr size_t kBlockSize = 2 << 20;

struct BlockFree {
    void operator()(std::byte* block) const { std::free(block); }
};
using Block = std::unique_ptr<std::byte[], BlockFree>;

Block newBlock()
{
    auto* block = static_cast<std::byte*>(std::aligned_alloc(kBlockSize, kBlockSize));
    if (!block)
        throw std::bad_alloc();
    ::madvise(block, kBlockSize, MADV_HUGEPAGE);
    return Block(block);
}

// Blocks whose pages were touched ahead of a long read, on a thread of its own. The system
// clears every page a process first touches; the entries of a million-line index fill hundreds
// of megabytes, and on a busy or virtual machine clearing them took as long as all the reading.
// While a long read runs its pools take blocks already cleared, a few of them kept ready.
class BlockStock {
public:
    static BlockStock& instance()
    {
        // Never destroyed, as the pools are not.
        static BlockStock* const stock = new BlockStock;
        return *stock;
    }
    // A ready block, or null when none is.
    Block take()
    {
        std::lock_guard lock(mutex);
        if (ready.empty())
            return nullptr;
        Block block = std::move(ready.back());
        ready.pop_back();
        changed.notify_all();
        return block;
    }
    // Keeps blocks ready until as many stop() calls follow; false when no thread could be had.
    bool start()
    {
        std::lock_guard lock(mutex);
        if (readers++ > 0)
            return true;
        try {
            filler = std::thread([this, run = ++runs] { fill(run); });
        } catch (const std::system_error&) {
            --readers;
            return false;
        }
        return true;
    }
    void stop()
    {
        std::thread ending;
        {
            std::lock_guard lock(mutex);
            if (--readers > 0)
                return;
            // The thread ends even when another read starts its own before it woke.
            ++runs;
            ending = std::move(filler);
        }
        changed.notify_all();
        ending.join();
    }

private:
    // Enough to stay ahead of the reader: the blocks left when the read ends are the next
    // ones the pools take.
    static constexpr size_t kReady = 4;

    void fill(uint64_t run)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return runs != run || ready.size() < kReady; });
            if (runs != run)
                return;
            lock.unlock();
            Block block;
            try {
                block = newBlock();
            } catch (const std::bad_alloc&) {
                lock.lock();
                return;
            }
            for (size_t at = 0; at < kBlockSize; at += 4096)
                block[at] = std::byte { 0 };
            lock.lock();
            ready.push_back(std::move(block));
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Block> ready;
    size_t readers { 0 };
    uint64_t runs { 0 };
    std::thread filler;
};

// Keeps blocks ready for the pools from its start() on, for as long as it lives.
class ReadAhead {
public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead()
    {
        if (started)
            BlockStock::instance().stop();
    }
    void start()
    {
        if (!started && cloudindexpool::serves(sizeof(void*)))
            started = BlockStock::instance().start();
    }

private:
    bool started { false };
};

// Nodes of one size, taken from blocks of two megabytes.
class NodePool {
public:
    void* take(size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (freeList) {
            FreeNode* node = freeList;
            freeList = node->next;
            return node;
        }
        if (blockUsed + size > kBlockSize || blocks.empty()) {
            Block ready = BlockStock::instance().take();
            blocks.push_back(ready ? std::move(ready) : newBlock());
            blockUsed = 0;
        }
        void* node = blocks.back().get() + blockUsed;
        blockUsed += size;
        return node;
    }
    void give(void* node) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto* free = static_cast<FreeNode*>(node);
        free->next = freeList;
        freeList = free;
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    std::mutex mutex;
    FreeNode* freeList { nullptr };
    std::vector<Block> blocks;
    size_t blockUsed { 0 };
};

// The pools of the sizes served, in steps of 8 bytes: the nodes of an index's sets (48 bytes on
// the 64-bit systems built for) and the entries read with their shared counts (about 180).
constexpr size_t kPoolStep = 8;
constexpr size_t kPoolSizes = 48;

NodePool& poolOf(size_t size)
{
    // Never destroyed: sets of static indexes may give their nodes back after it would be.
    static NodePool* const pools = new NodePool[kPoolSizes];
    return pools[(size + kPoolStep - 1) / kPoolStep - 1];
}

// Runs the tasks, each on a thread of its own but the first, which runs on this one; a thread the
// system does not give runs its task here too. Returns once all have ended.
void runTogether(std::vector<std::function<void()>>& tasks)
{
    std::vector<std::thread> threads;
    for (size_t i = 1; i < tasks.size(); ++i) {
        try {
            threads.emplace_back(tasks[i]);
        } catch (const std::system_error&) {
            tasks[i]();
        }
    }
    if (!tasks.empty())
        tasks[0]();
    for (std::thread& thread : threads)
        thread.join();
}

using Read = const std::shared_ptr<CloudEntry>*;

// Sorts the range, a long one in parts, each on a thread, and the parts merged pairwise, also
// side by side. A short one is sorted here alone: threads cost more than its sort.
template <typename Less>
void sortInParts(std::vector<Read>::iterator first, std::vector<Read>::iterator last, const Less& less)
{
    constexpr size_t kLeastPart = 1 << 16;
    const size_t count = static_cast<size_t>(last - first);
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min({ size_t { 4 }, cores, count / kLeastPart });
    if (parts < 2) {
        std::sort(first, last, less);
        return;
    }
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= parts; ++i)
        bounds.push_back(count * i / parts);
    const auto at = [first](size_t index) { return first + static_cast<std::ptrdiff_t>(index); };
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < parts; ++i)
        tasks.emplace_back([&, i] { std::sort(at(bounds[i]), at(bounds[i + 1]), less); });
    runTogether(tasks);
    for (size_t width = 1; width < parts; width *= 2) {
        tasks.clear();
        for (size_t i = 0; i + width < parts; i += 2 * width) {
            const size_t begin = bounds[i];
            const size_t middle = bounds[i + width];
            const size_t end = bounds[std::min(i + 2 * width, parts)];
            tasks.emplace_back([&, begin, middle, end] { std::inplace_merge(at(begin), at(middle), at(end), less); });
        }
        runTogether(tasks);
    }
}

// Puts the entries read into path order. The comparisons of a million entries, each reading two
// paths that lie apart in memory, took most of a load: the entries are grouped by their key (a
// folder and the files in it share one) in one pass instead, the few keys sorted, and each group
// sorted by name alone, the groups side by side. A key holding a NUL byte, which only a damaged
// index gives and which the order's strncmp reads as its end, leaves the whole sort to the
// comparer; so do entries of mostly different keys (folders of a file or two each), where
// grouping saves nothing and its table would cost memory.
void sortByPath(std::vector<Read>& read)
{
    constexpr size_t kMostGroups = 4096;
    const auto less = [](Read a, Read b) { return CloudEntryPathComparer()(*a, *b); };
    std::unordered_map<std::string_view, uint32_t> groupOfKey;
    std::vector<std::string_view> keys;
    std::vector<uint32_t> groupOf(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const std::string_view key = CloudEntryPathComparer::ParentKey(**read[i]);
        const auto [at, added] = groupOfKey.try_emplace(key, static_cast<uint32_t>(keys.size()));
        if (added) {
            if (key.find('\0') != std::string_view::npos || keys.size() > kMostGroups + read.size() / 4) {
                sortInParts(read.begin(), read.end(), less);
                return;
            }
            keys.push_back(key);
        }
        groupOf[i] = at->second;
    }
    groupOfKey = {};
    // The groups in key order, and where each one starts.
    std::vector<uint32_t> order(keys.size());
    for (uint32_t g = 0; g < order.size(); ++g)
        order[g] = g;
    std::sort(order.begin(), order.end(),
              [&keys](uint32_t a, uint32_t b) { return CloudEntryPathComparer::CompareKeys(keys[a], keys[b]) < 0; });
    std::vector<size_t> starts(keys.size() + 1, 0);
    for (uint32_t g : groupOf)
        ++starts[g + 1];
    std::vector<size_t> placeOf(keys.size());
    size_t next = 0;
    for (uint32_t g : order) {
        placeOf[g] = next;
        next += starts[g + 1];
    }
    std::vector<Read> grouped(read.size());
    for (size_t i = 0; i < read.size(); ++i)
        grouped[placeOf[groupOf[i]]++] = read[i];
    read.swap(grouped);
    std::vector<Read>().swap(grouped);
    std::vector<uint32_t>().swap(groupOf);
    // placeOf[g] is now where group g ends; the groups in their order give the bounds.
    std::vector<size_t> bounds { 0 };
    for (uint32_t g : order)
        bounds.push_back(placeOf[g]);
    const auto within = [](Read a, Read b) { return CloudEntryPathComparer::LessWithinKey(**a, **b); };
    const auto at = [&read](size_t index) { return read.begin() + static_cast<std::ptrdiff_t>(index); };
    // A group of a worker's share of the entries or more (a library of one big folder) is sorted
    // in parts itself; the others are shared out among up to four threads by their entries.
    constexpr size_t kLeastThreaded = 1 << 16;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = read.size() < kLeastThreaded ? 1 : std::min<size_t>(4, cores);
    const size_t share = (read.size() + workers - 1) / workers;
    const auto big = [&](size_t k) { return workers > 1 && bounds[k + 1] - bounds[k] >= share; };
    std::vector<std::pair<size_t, size_t>> chunks;
    size_t chunkStart = 0;
    size_t chunkEntries = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (big(k)) {
            sortInParts(at(bounds[k]), at(bounds[k + 1]), within);
            continue;
        }
        chunkEntries += bounds[k + 1] - bounds[k];
        if (chunkEntries >= share) {
            chunks.emplace_back(chunkStart, k + 1);
            chunkStart = k + 1;
            chunkEntries = 0;
        }
    }
    if (chunkStart < order.size())
        chunks.emplace_back(chunkStart, order.size());
    std::vector<std::function<void()>> tasks;
    for (const auto& chunk : chunks) {
        tasks.emplace_back([&, from = chunk.first, to = chunk.second] {
            for (size_t k = from; k < to; ++k) {
                if (!big(k))
                    std::sort(at(bounds[k]), at(bounds[k + 1]), within);
            }
        });
    }
    runTogether(tasks);
}

// Whether the entry's path has the shape of the items it was made of: without NUL bytes (which
// the path order reads as the path's end), a folder's ending with "/" (the root's empty) and one
// item more than it has "/" (the folder's own "."), a file's as many items as "/" and one more
// and its last item where the last "/" leaves it. Every entry made or read whole has it. The path
// order then keeps everything below a folder in one run straight after it, and a file is directly
// in the folder whose path its own starts with up to its last "/".
bool regularShape(const CloudEntry& e)
{
    const char* text = e.path.data();
    const size_t size = e.path.size();
    if (std::memchr(text, '\0', size))
        return false;
    size_t slashes = 0;
    size_t afterLast = 0;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '/', size - static_cast<size_t>(at - text))));) {
        ++slashes;
        afterLast = static_cast<size_t>(++at - text);
    }
    if (e.IsFolderPlaceholder())
        return size == 0 ? e.pathItemCount == 1 : afterLast == size && e.pathItemCount == slashes + 1;
    return size != 0 && afterLast != size && e.pathItemCount == slashes + 1 && e.lastPathItemSize == size - afterLast;
}

}  // namespace

namespace cloudindexpool {

bool serves(size_t size)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)size;
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    (void)size;
    return false;
#else
    return size >= sizeof(void*) && size <= kPoolStep * kPoolSizes;
#endif
#else
    return size >= sizeof(void*) && size <= kPoolStep * kPoolSizes;
#endif
}

void* take(size_t size)
{
    return poolOf(size).take((size + kPoolStep - 1) / kPoolStep * kPoolStep);
}

void give(void* node, size_t size) noexcept
{
    poolOf(size).give(node);
}

}  // namespace cloudindexpool

bool matchFilter(const char* first, const char* last, const std::string& needle)
{
    const size_t length = static_cast<size_t>(last - first);
    if (length == 0)
        return false;
    if (needle.empty())
        return true;
    for (size_t start = 0; start + needle.size() <= length; ++start) {
        size_t i = 0;
        while (i < needle.size() && lowered(first[start + i]) == needle[i])
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

bool matchPhrase(const char* first, const char* last, std::string& phrase, char separator)
{
    if (first == last)
        return false;
    const char* start = first;
    for (;;) {
        if (phrase.empty())
            return true;
        for (size_t i = 0;; ++i) {
            if (i == phrase.size())
                return true;
            const char* at = start + i;
            if (at >= last || lowered(*at) != phrase[i])
                break;
            if (at == last - 1)
                return true;
        }
        if (start == last - 1)
            return false;
        const char* next = std::find(start, last, separator);
        if (next == last || next == last - 1)
            return false;
        start = next + 1;
    }
}

CloudIndex::CloudIndex() : sets(std::make_shared<Sets>()), root(std::make_shared<CloudRootEntry>()) {}

CloudIndex::CloudIndex(const CloudIndex& other)
    : sets(other.sets)
    , text(other.dirty ? std::string() : other.text)
    , dirty(other.dirty)
{
}

CloudIndex& CloudIndex::operator=(const CloudIndex& other)
{
    if (this == &other)
        return *this;
    sets = other.sets;
    dirty = other.dirty;
    ++revision;
    text = other.dirty ? std::string() : other.text;
    return *this;
}

CloudIndex::Sets& CloudIndex::own()
{
    if (sets.use_count() > 1)
        sets = std::make_shared<Sets>(*sets);
    return *sets;
}

CloudIndex::PathSet::iterator CloudIndex::findInPathSet(const std::shared_ptr<CloudEntry>& e) const
{
    return sets->byPath.find(e);
}

CloudIndex::PathSet::iterator CloudIndex::walkStart(const std::shared_ptr<CloudEntry>& folder) const
{
    if (folder->GetDepth() == 1)
        return sets->byPath.begin();
    auto at = findInPathSet(folder);
    return at == sets->byPath.end() ? at : std::next(at);
}

CloudIndex::PathSet::iterator CloudIndex::Sets::insertPath(std::shared_ptr<CloudEntry> e)
{
    auto [at, added] = byPath.insert(std::move(e));
    if (added)
        tally(**at, true);
    return at;
}

CloudIndex::PathSet::iterator CloudIndex::Sets::erasePath(PathSet::iterator at)
{
    tally(**at, false);
    return byPath.erase(at);
}

void CloudIndex::Sets::erasePath(const std::shared_ptr<CloudEntry>& e)
{
    auto at = byPath.find(e);
    if (at != byPath.end())
        erasePath(at);
}

void CloudIndex::Sets::tally(const CloudEntry& e, bool added)
{
    if (!regularShape(e)) {
        if (added)
            ++irregular;
        else
            --irregular;
        return;
    }
    const std::string_view key = CloudEntryPathComparer::ParentKey(e);
    auto at = tallies.find(key);
    if (at == tallies.end()) {
        if (!added)
            return;
        at = tallies.emplace(std::string(key), FolderTally {}).first;
    }
    count(at->second, e, added);
    if (at->second.files == 0 && at->second.folders == 0)
        tallies.erase(at);
}

void CloudIndex::Sets::count(FolderTally& counts, const CloudEntry& e, bool added)
{
    if (!e.IsFolderPlaceholder()) {
        if (added)
            ++counts.files;
        else
            --counts.files;
    } else if (added) {
        if (++counts.folders == 2)
            ++irregular;
    } else if (counts.folders-- == 2) {
        --irregular;
    }
}

void CloudIndex::Sets::tallyAdded(const CloudEntry& e, TallyRun& run)
{
    if (!regularShape(e)) {
        ++irregular;
        return;
    }
    const std::string_view key = CloudEntryPathComparer::ParentKey(e);
    if (!run.at || key != run.key) {
        auto at = tallies.find(key);
        if (at == tallies.end())
            at = tallies.emplace(std::string(key), FolderTally {}).first;
        run.at = &at->second;
        run.key = key;
    }
    count(*run.at, e, true);
}

void CloudIndex::eraseById(const std::string& id)
{
    own().byId.erase(CloudEntry::CreateEmptyEntry(id.c_str()));
}

bool CloudIndex::Add(std::shared_ptr<CloudEntry> e)
{
    if (!e || sets->byId.count(e))
        return false;
    Sets& s = own();
    s.byId.insert(e);
    s.insertPath(e);
    dirty = true;
    ++revision;
    return true;
}

bool CloudIndex::Remove(std::shared_ptr<CloudEntry> e)
{
    if (!e || !sets->byId.count(e))
        return false;
    if (e->type == SpecialFolder)
        return false;
    Sets& s = own();
    if (e->IsFolderPlaceholder()) {
        auto at = findInPathSet(e);
        if (at == s.byPath.end())
            return false;
        for (auto it = std::next(at); it != s.byPath.end() && (*it)->IsDescendantOf(static_cast<CloudFolderEntry*>(e.get()));) {
            eraseById((*it)->id);
            it = s.erasePath(it);
        }
    }
    eraseById(e->id);
    s.erasePath(e);
    dirty = true;
    ++revision;
    return true;
}

bool CloudIndex::Move(std::shared_ptr<CloudEntry> e)
{
    if (!e || !sets->byId.count(e))
        return false;
    Sets& s = own();
    auto stored = s.byId.find(e);
    s.erasePath(*stored);
    s.byId.erase(stored);
    s.byId.insert(e);
    s.insertPath(e);
    dirty = true;
    ++revision;
    return true;
}

bool CloudIndex::Move(std::shared_ptr<CloudEntry> e, CloudFolderEntry* destination, const char* newName)
{
    if (!e || !destination || !sets->byId.count(e))
        return false;
    if (e->IsChildOf(destination) && newName && e->name == newName)
        return false;
    auto* folder = e->IsFolderPlaceholder() ? static_cast<CloudFolderEntry*>(e.get()) : nullptr;
    if (folder && (e->type == SpecialFolder || destination->IsDescendantOf(folder)))
        return false;
    std::shared_ptr<CloudEntry> moved = e->Move(destination, newName);
    Sets& s = own();
    if (e->IsFolderPlaceholder()) {
        auto at = findInPathSet(e);
        if (at == s.byPath.end())
            return false;
        std::vector<std::shared_ptr<CloudEntry>> below;
        for (auto it = std::next(at); it != s.byPath.end() && (*it)->IsDescendantOf(folder); ++it)
            below.push_back(*it);
        for (const auto& d : below) {
            CloudFolderEntry* newParent = nullptr;
            std::shared_ptr<CloudEntry> parentFolder;
            if (d->GetDepth() == e->GetDepth() + 1) {
                newParent = static_cast<CloudFolderEntry*>(moved.get());
            } else {
                // The folder it was in has been moved already: a folder precedes its content.
                const std::string parentPath = std::string(moved->path) + d->GetParentRelativePath(folder);
                for (const auto& candidate : s.byPath) {
                    if (candidate->IsFolderPlaceholder() && std::string_view(candidate->path) == parentPath) {
                        parentFolder = candidate;
                        break;
                    }
                }
                newParent = static_cast<CloudFolderEntry*>(parentFolder.get());
            }
            if (!newParent)
                continue;
            std::shared_ptr<CloudEntry> movedChild = d->Move(newParent, nullptr);
            eraseById(d->id);
            s.erasePath(d);
            s.byId.insert(movedChild);
            s.insertPath(movedChild);
        }
    }
    eraseById(e->id);
    s.erasePath(e);
    s.byId.insert(moved);
    s.insertPath(moved);
    dirty = true;
    ++revision;
    return true;
}

std::shared_ptr<CloudEntry> CloudIndex::Modify(std::shared_ptr<CloudEntry> e, CloudFolderEntry* parent, const char* name,
                                               int size, const char* fileHash, bool keepOld)
{
    std::shared_ptr<CloudEntry> stored = e ? FindEntryById(e) : NullCloudEntryPtr;
    auto* file = dynamic_cast<CloudFileEntry*>(stored.get());
    if (!file)
        return NullCloudEntryPtr;
    std::shared_ptr<CloudEntry> newEntry = file->Modify(parent, name, size, fileHash, keepOld ? e->id.c_str() : nullptr, nullptr);
    if (!newEntry)
        return NullCloudEntryPtr;
    if (keepOld) {
        MarkAsLocallyRemoved(e);
    } else {
        eraseById(e->id);
        own().erasePath(e);
    }
    Sets& s = own();
    s.byId.insert(newEntry);
    s.insertPath(newEntry);
    dirty = true;
    ++revision;
    return newEntry;
}

bool CloudIndex::MarkAsLocallyRemoved(std::shared_ptr<CloudEntry> e)
{
    auto* file = dynamic_cast<CloudFileEntry*>(e.get());
    if (!file)
        return false;
    std::shared_ptr<CloudEntry> copy(file->Clone(true));
    copy->SetFlag(LocallyRemoved, true);
    return Move(copy);
}

void CloudIndex::InitWithNonLocalEntries(const CloudIndex& source)
{
    if (&source == this)
        return;
    std::string nextId;
    bool started = false;
    InitWithNonLocalEntriesPart(source, nextId, started, SIZE_MAX);
}

bool CloudIndex::InitWithNonLocalEntriesPart(const CloudIndex& source, std::string& nextId, bool& started, size_t count)
{
    if (&source == this)
        return true;
    if (!started) {
        // A fresh pair of sets: the old ones may be shared with the source itself.
        sets = std::make_shared<Sets>();
        started = true;
    } else if (nextId.empty()) {
        return true;
    }
    Sets& s = own();
    const IdSet& from = source.sets->byId;
    auto it = nextId.empty() ? from.begin() : from.lower_bound(CloudEntry::CreateEmptyEntry(nextId.c_str()));
    dirty = true;
    ++revision;
    for (; it != from.end(); ++it) {
        const std::shared_ptr<CloudEntry>& e = *it;
        if (count == 0) {
            nextId = e->id;
            return false;
        }
        --count;
        if (isLocalFile(*e))
            continue;
        std::shared_ptr<CloudEntry> kept = e;
        if (e->HasFlag(LocallyRemoved)) {
            if (auto* file = dynamic_cast<CloudFileEntry*>(e.get()))
                kept.reset(file->Clone(false));
            kept->SetFlag(LocallyRemoved, false);
        }
        s.byId.emplace_hint(s.byId.end(), kept);
        s.insertPath(std::move(kept));
    }
    nextId.clear();
    return true;
}

bool CloudIndex::HoldsOnlyServerEntriesPart(std::string& nextId, bool& whole, size_t count) const
{
    const IdSet& byId = sets->byId;
    auto it = nextId.empty() ? byId.begin() : byId.lower_bound(CloudEntry::CreateEmptyEntry(nextId.c_str()));
    for (; it != byId.end(); ++it) {
        const CloudEntry& e = **it;
        if (isLocalFile(e) || e.HasFlag(LocallyRemoved)) {
            nextId.clear();
            whole = false;
            return true;
        }
        if (count == 0) {
            nextId = e.id;
            return false;
        }
        --count;
    }
    nextId.clear();
    whole = true;
    return true;
}

void CloudIndex::AddSpecialFolders()
{
    CloudDiff diff;
    if (root)
        diff.additions.push_back(root);
    diff.additions.push_back(rootEntry.CreateChildEntry(CLOUD_ID_FONTS, "CLOUD_ID_FONTS"));
    diff.additions.push_back(rootEntry.CreateChildEntry(CLOUD_ID_PATTERNS, "CLOUD_ID_PATTERNS"));
    std::shared_ptr<CloudEntry> library = rootEntry.CreateChildEntry(CLOUD_ID_LIBRARY, "CLOUD_ID_LIBRARY");
    diff.additions.push_back(library);
    auto* libraryFolder = static_cast<CloudFolderEntry*>(library.get());
    diff.additions.push_back(libraryFolder->CreateChildEntry(CLOUD_ID_RECENT_DOWNLOADS, "CLOUD_ID_RECENT_DOWNLOADS"));
    diff.additions.push_back(libraryFolder->CreateChildEntry(CLOUD_ID_3D, "3D"));
    diff.additions.push_back(rootEntry.CreateChildEntry(CLOUD_ID_RECYCLE_BIN, "CLOUD_ID_RECYCLE_BIN"));
    ApplyDiff(diff);
}

CloudIndex::EntryList CloudIndex::GetChildrenOf(std::shared_ptr<CloudEntry> folder, bool countChildren)
{
    if (!folder || !folder->IsFolderPlaceholder())
        return {};
    if (sets->irregular != 0 || !regularShape(*folder))
        return walkChildrenOf(folder, countChildren);
    // Everything below a child folder lies in one run straight after it, and so does anything
    // below a child folder the index does not hold: the walk steps over each run with a seek in
    // the path order instead of looking at what it holds. The seek goes to the first path
    // past every path that starts with the run's folder path: that path with its closing "/"
    // made the next byte up.
    EntryList result;
    auto* parent = static_cast<CloudFolderEntry*>(folder.get());
    const PathSet& byPath = sets->byPath;
    const int childDepth = parent->GetDepth() + 1;
    CloudFolderEntry past;
    past.type = UserFolder;
    const std::shared_ptr<CloudEntry> pastKey(std::shared_ptr<CloudEntry>(), &past);
    const auto pastRun = [&](std::string_view folderPath) {
        past.path.assign(folderPath.data(), folderPath.size() - 1);
        past.path += static_cast<char>('/' + 1);
        return byPath.lower_bound(pastKey);
    };
    auto firstFile = result.end();
    std::vector<CloudFolderEntry*> childFolders;
    for (auto it = walkStart(folder); it != byPath.end() && (*it)->IsDescendantOf(parent);) {
        ++listingLooks;
        const std::shared_ptr<CloudEntry>& e = *it;
        const int depth = e->GetDepth();
        if (e.get() == folder.get() || depth < childDepth) {
            // The folder itself, or the index's own entry of it when a copy of it was given.
            ++it;
        } else if (depth > childDepth) {
            // Below a child folder the index does not hold.
            const size_t slash = e->path.find('/', parent->path.size());
            it = slash == std::string::npos ? std::next(it) : pastRun(std::string_view(e->path).substr(0, slash + 1));
        } else if (e->IsFolderPlaceholder()) {
            result.insert(firstFile, e);
            if (countChildren)
                childFolders.push_back(static_cast<CloudFolderEntry*>(e.get()));
            it = pastRun(e->path);
        } else {
            if (!e->HasFlag(LocallyRemoved)) {
                result.push_back(e);
                if (firstFile == result.end())
                    firstFile = std::prev(result.end());
            }
            ++it;
        }
    }
    if (!childFolders.empty())
        countFilesOf(childFolders);
    return result;
}

void CloudIndex::countFilesOf(const std::vector<CloudFolderEntry*>& folders) const
{
    // Each folder's files less those of them hidden: the hidden entries are few, and each is
    // looked up among the index's own (the entry itself, not another of its id) and its folder
    // among those counted.
    std::vector<int64_t> counts(folders.size(), 0);
    for (size_t i = 0; i < folders.size(); ++i) {
        auto at = sets->tallies.find(std::string_view(folders[i]->path));
        if (at != sets->tallies.end())
            counts[i] = at->second.files;
    }
    std::unordered_map<std::string_view, size_t> slotOf;
    CloudEntry::VisitHidden([&](const CloudEntry& hidden) {
        const std::shared_ptr<CloudEntry> key(std::shared_ptr<CloudEntry>(), const_cast<CloudEntry*>(&hidden));
        auto stored = sets->byId.find(key);
        if (stored == sets->byId.end() || stored->get() != &hidden || hidden.IsFolderPlaceholder()
            || !hidden.HasFlag(LocallyRemoved))
            return;
        if (slotOf.empty()) {
            for (size_t i = 0; i < folders.size(); ++i)
                slotOf.emplace(std::string_view(folders[i]->path), i);
        }
        auto slot = slotOf.find(CloudEntryPathComparer::ParentKey(hidden));
        if (slot != slotOf.end())
            --counts[slot->second];
    });
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i]->SetNumberOfChildren(static_cast<int>(std::min<int64_t>(counts[i], 65536)));
}

CloudIndex::EntryList CloudIndex::walkChildrenOf(const std::shared_ptr<CloudEntry>& folder, bool countChildren)
{
    EntryList result;
    auto* parent = static_cast<CloudFolderEntry*>(folder.get());
    auto firstFile = result.end();
    CloudFolderEntry* counted = nullptr;
    int count = 0;
    for (auto it = walkStart(folder); it != sets->byPath.end() && (*it)->IsDescendantOf(parent); ++it) {
        ++listingLooks;
        const std::shared_ptr<CloudEntry>& e = *it;
        if (e.get() == folder.get())
            continue;
        if (e->GetDepth() == parent->GetDepth() + 1) {
            if (e->IsFolderPlaceholder()) {
                result.insert(firstFile, e);
                if (countChildren) {
                    if (counted)
                        counted->SetNumberOfChildren(count);
                    counted = static_cast<CloudFolderEntry*>(e.get());
                    count = 0;
                }
            } else if (!e->HasFlag(LocallyRemoved)) {
                result.push_back(e);
                if (firstFile == result.end())
                    firstFile = std::prev(result.end());
            }
        } else if (countChildren && counted && !e->IsFolderPlaceholder() && !e->HasFlag(LocallyRemoved)
                   && e->IsChildOf(counted)) {
            ++count;
        }
    }
    if (countChildren && counted)
        counted->SetNumberOfChildren(count);
    return result;
}

CloudIndex::EntryList CloudIndex::GetDescendentOf(std::shared_ptr<CloudEntry> folder, const char* query)
{
    EntryList result;
    if (!folder || !folder->IsFolderPlaceholder())
        return result;
    auto* parent = static_cast<CloudFolderEntry*>(folder.get());
    auto start = walkStart(folder);
    if (!query) {
        for (auto it = start; it != sets->byPath.end() && (*it)->IsDescendantOf(parent); ++it)
            result.push_back(*it);
        return result;
    }
    std::vector<std::string> words;
    std::vector<std::string> phrases;
    parseQuery(query, words, phrases);
    for (auto it = start; it != sets->byPath.end() && (*it)->IsDescendantOf(parent); ++it) {
        const std::shared_ptr<CloudEntry>& e = *it;
        // A version hidden by its successor saved here is not a design of its own: a search
        // lists each design once, as its folder does.
        if (e->IsFolderPlaceholder() || e->HasFlag(LocallyRemoved))
            continue;
        std::string keywords = e->GetVariable("keywords");
        std::replace(keywords.begin(), keywords.end(), ',', '\0');
        const size_t dot = e->name.rfind('.');
        const std::string base = dot == std::string::npos ? e->name : e->name.substr(0, dot);
        const char* k0 = keywords.data();
        const char* k1 = k0 + keywords.size();
        const char* b0 = base.data();
        const char* b1 = b0 + base.size();
        bool all = true;
        for (std::string& word : words)
            all = all && (matchPhrase(k0, k1, word, '\0') || matchFilter(b0, b1, word));
        for (std::string& phrase : phrases)
            all = all && (matchPhrase(k0, k1, phrase, '\0') || matchPhrase(b0, b1, phrase, ' '));
        if (all)
            result.push_back(e);
    }
    return result;
}

std::shared_ptr<CloudEntry> CloudIndex::FindEntryById(std::shared_ptr<CloudEntry> key) const
{
    if (!key)
        return NullCloudEntryPtr;
    auto it = sets->byId.find(key);
    return it == sets->byId.end() ? NullCloudEntryPtr : *it;
}

std::shared_ptr<CloudEntry> CloudIndex::GetChildEntryByName(std::shared_ptr<CloudEntry> folder, const char* name)
{
    for (const auto& e : GetChildrenOf(folder, false)) {
        if (name && e->name == name && !e->HasFlag(LocallyRemoved))
            return e;
    }
    return NullCloudEntryPtr;
}

bool CloudIndex::HasEntry(std::shared_ptr<CloudEntry> e) const
{
    return e && sets->byId.count(e) != 0;
}

bool CloudIndex::HasEntry(std::shared_ptr<CloudEntry> e, std::shared_ptr<CloudEntry> folder) const
{
    std::shared_ptr<CloudEntry> stored = FindEntryById(e);
    return stored && folder && folder->IsFolderPlaceholder()
        && stored->IsChildOf(static_cast<CloudFolderEntry*>(folder.get()));
}

std::string CloudIndex::ToString(bool skipLocal)
{
    std::string out, nextId;
    bool first = true;
    AppendLines(out, nextId, first, std::numeric_limits<size_t>::max(), skipLocal);
    return out;
}

const std::string& CloudIndex::ToString()
{
    if (dirty) {
        text = ToString(false);
        dirty = false;
    }
    return text;
}

std::string CloudIndex::Sha1(bool skipLocal) const
{
    CloudUtils::HexSha1Builder digest;
    bool first = true;
    std::string line;
    for (const auto& e : sets->byId) {
        if (skipLocal && isLocalFile(*e))
            continue;
        if (!first)
            digest.add("\n", 1);
        first = false;
        line.clear();
        e->AppendData(line);
        digest.add(line);
    }
    return digest.finish();
}

bool CloudIndex::Deserialize(std::istream& in, bool markReplaced, const CloudIndex* shareWith,
                             const std::atomic<bool>* stop, CloudUtils::HexSha1Builder* bytesDigest)
{
    sets = std::make_shared<Sets>();
    IdSet& byId = sets->byId;
    text.clear();
    dirty = true;
    ++revision;
    // The saved lines are in id order: each entry goes in at the end of the id set, and the
    // path set is filled once from the sorted entries, so a load costs a sort and no more.
    // A line out of order (an index edited by hand) is put in its place instead. `read` points
    // at the id set's elements, in the order read.
    std::vector<const std::shared_ptr<CloudEntry>*> read;
    bool ok = true;
    const bool withOther = shareWith && shareWith != this;
    const IdSet noSet;
    const IdSet& other = withOther ? shareWith->sets->byId : noSet;
    auto shared = other.begin();
    // While every line so far is the next of the other index's entries, from its first on, the
    // entries are put nowhere: an index that turns out to be all of the other takes the other's
    // sets instead of building a second pair of them.
    bool allShared = withOther;
    const auto stopSharing = [&](IdSet::const_iterator upTo) {
        if (!allShared)
            return;
        allShared = false;
        for (auto it = other.begin(); it != upTo; ++it)
            read.push_back(&*byId.emplace_hint(byId.end(), *it));
    };
    auto take = [&](std::string_view line) {
        // A blank line carries no entry; it must not cost the whole library.
        if (line.empty())
            return true;
        const std::shared_ptr<CloudEntry>* same = nullptr;
        if (withOther) {
            // An entry the other index holds with the very same line is the same entry: it is
            // shared, as a copy of the index would share it, instead of read a second time.
            // A file hidden there (replaced by a new version) is read afresh, and so is a file not
            // uploaded yet, whose line changes in place when its upload ends.
            const std::string_view id = line.substr(0, line.find('|'));
            const auto next = shared;
            while (shared != other.end() && std::string_view((*shared)->id) < id)
                ++shared;
            if (shared != other.end() && (*shared)->id == id && (*shared)->HasData(line)
                && !(*shared)->HasFlag(LocallyRemoved) && !isLocalFile(**shared))
                same = &*shared++;
            if (allShared && same && std::next(next) == shared)
                return true;
            stopSharing(next);
        }
        std::shared_ptr<CloudEntry> e = same ? *same : CloudEntry::DeserializeView(line);
        if (!e)
            return false;
        IdSet::iterator at;
        if (!byId.empty() && (*byId.rbegin())->id < e->id) {
            at = byId.emplace_hint(byId.end(), std::move(e));
        } else {
            auto [placed, added] = byId.insert(std::move(e));
            if (!added)
                return false;
            at = placed;
        }
        read.push_back(&*at);
        return true;
    };
    // Read in large blocks and cut into lines here: a line at a time through the stream costs
    // more than the parse of it. The first block is small and each next one twice as large, up
    // to a megabyte: a short index does not pay for the block of a long one.
    std::string block(16 << 10, '\0');
    std::string pending;
    // A long index has blocks made ready for its entries and nodes while it is read; a short one
    // never starts the thread.
    constexpr size_t kReadAheadEntries = 1 << 15;
    ReadAhead readAhead;
    while (ok && in) {
        if (stop && stop->load()) {
            ok = false;
            break;
        }
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        if (bytesDigest)
            bytesDigest->add(block.data(), got);
        size_t start = 0;
        while (ok) {
            const char* at = static_cast<const char*>(std::memchr(block.data() + start, '\n', got - start));
            if (!at)
                break;
            const size_t end = static_cast<size_t>(at - block.data());
            if (read.size() == kReadAheadEntries)
                readAhead.start();
            // A line within the block is read where it lies; one across two blocks is joined.
            if (pending.empty()) {
                ok = take(std::string_view(block.data() + start, end - start));
            } else {
                pending.append(block, start, end - start);
                ok = take(pending);
                pending.clear();
            }
            start = end + 1;
        }
        pending.append(block, start, got - start);
        if (got == block.size() && block.size() < (1u << 20))
            block.resize(block.size() * 2);
    }
    if (stop && stop->load()) {
        sets = std::make_shared<Sets>();
        return false;
    }
    if (ok && !pending.empty())
        ok = take(pending);
    // The sets of what was read, the lines before a rejected one included. An index that
    // holds every entry of the other, in its order, holds the same entries: it shares the
    // other's sets.
    if (ok && allShared && shared == other.end()) {
        sets = shareWith->sets;
    } else {
        stopSharing(shared);
        sortByPath(read);
        PathSet& byPath = sets->byPath;
        // Tallied as they go in, while each entry is at hand: the entries of one folder come
        // one after the other, one look-up for each folder.
        Sets::TallyRun run;
        for (const auto* e : read) {
            const size_t held = byPath.size();
            auto at = byPath.emplace_hint(byPath.end(), *e);
            if (byPath.size() != held)
                sets->tallyAdded(**at, run);
        }
    }
    std::vector<const std::shared_ptr<CloudEntry>*>().swap(read);
    if (!ok)
        return false;
    if (markReplaced) {
        std::vector<std::shared_ptr<CloudEntry>> replaced;
        for (const auto& e : sets->byId) {
            if (!e->HasVariable("_rep"))
                continue;
            const std::string old = e->GetVariable("_rep");
            if (std::shared_ptr<CloudEntry> stored = FindEntryById(CloudEntry::CreateEmptyEntry(old.c_str())))
                replaced.push_back(stored);
        }
        for (const auto& e : replaced)
            e->SetFlag(LocallyRemoved, true);
    }
    return true;
}

CloudDiff CloudIndex::ComputeDiff(CloudIndex& atSync, CloudIndex& current)
{
    CloudDiff diff;
    std::string nextId;
    ComputeDiffPart(atSync, current, diff, nextId, SIZE_MAX);
    return diff;
}

bool CloudIndex::ComputeDiffPart(const CloudIndex& atSync, const CloudIndex& current, CloudDiff& diff, std::string& nextId,
                                 size_t count)
{
    // Both sets are in id order: one walk over the two side by side finds each id in both, in
    // the order a look-up per entry would list them (additions and moves in the order of the
    // working index, deletions in that of the index at sync).
    const IdSet& now = current.sets->byId;
    const IdSet& before = atSync.sets->byId;
    const auto less = now.key_comp();
    auto c = now.begin();
    auto a = before.begin();
    if (!nextId.empty()) {
        const std::shared_ptr<CloudEntry> key = CloudEntry::CreateEmptyEntry(nextId.c_str());
        c = now.lower_bound(key);
        a = before.lower_bound(key);
    }
    while (c != now.end() || a != before.end()) {
        const bool onlyNow = a == before.end() || (c != now.end() && less(*c, *a));
        const bool onlyBefore = !onlyNow && (c == now.end() || less(*a, *c));
        if (count == 0) {
            nextId = onlyNow ? (*c)->id : (*a)->id;
            return false;
        }
        --count;
        if (onlyNow) {
            if (!isLocalFile(**c))
                diff.additions.push_back(*c);
            ++c;
        } else if (onlyBefore) {
            diff.deletions.push_back(*a);
            ++a;
        } else {
            // A file of this device not uploaded yet is none of the server's. Both indexes
            // mostly hold the very same entry object, whose line is the same.
            if (isLocalFile(**c))
                diff.deletions.push_back(*a);
            else if (a->get() != c->get() && !sameLine(**a, **c))
                diff.moves.push_back(*c);
            ++a;
            ++c;
        }
    }
    nextId.clear();
    return true;
}

void CloudIndex::ApplyDiff(CloudDiff& diff)
{
    DiffProgress progress;
    ApplyDiffPart(diff, progress, SIZE_MAX);
}

bool CloudIndex::ApplyDiffPart(CloudDiff& diff, DiffProgress& progress, size_t count)
{
    // Additions first, then deletions, then moves: a move may name a folder added here.
    std::list<std::shared_ptr<CloudEntry>>* lists[] = { &diff.additions, &diff.deletions, &diff.moves };
    for (; progress.list < 3; ++progress.list, progress.started = false) {
        auto& changes = *lists[progress.list];
        if (!progress.started) {
            progress.at = changes.begin();
            progress.started = true;
        }
        for (; progress.at != changes.end(); ++progress.at) {
            if (count == 0)
                return false;
            --count;
            const std::shared_ptr<CloudEntry>& e = *progress.at;
            if (progress.list == 0) {
                Add(e);
            } else if (progress.list == 1) {
                if (e && e->IsFolderPlaceholder())
                    RehomeLocalFiles(e);
                Remove(e);
            } else {
                Move(e);
            }
        }
    }
    return true;
}

bool CloudIndex::ApplyDiffPartWith(CloudIndex& follower, CloudDiff& diff, DiffProgress& progress, size_t count)
{
    if (&follower == this || follower.sets != sets)
        return ApplyDiffPart(diff, progress, count);
    // The follower lets go of the sets while they change, so that they are changed where they
    // are; then it takes them again as a copy of this index does.
    follower.sets.reset();
    bool done = false;
    try {
        done = ApplyDiffPart(diff, progress, count);
    } catch (...) {
        follower = *this;
        throw;
    }
    follower = *this;
    return done;
}

bool CloudIndex::AppendLines(std::string& out, std::string& nextId, bool& first, size_t count, bool skipLocal) const
{
    const IdSet& byId = sets->byId;
    auto it = nextId.empty() ? byId.begin() : byId.lower_bound(CloudEntry::CreateEmptyEntry(nextId.c_str()));
    for (; it != byId.end(); ++it) {
        const std::shared_ptr<CloudEntry>& e = *it;
        if (count == 0) {
            nextId = e->id;
            return false;
        }
        --count;
        if (skipLocal && isLocalFile(*e))
            continue;
        if (!first)
            out += '\n';
        first = false;
        e->AppendData(out);
    }
    nextId.clear();
    return true;
}

void CloudIndex::RehomeLocalFiles(const std::shared_ptr<CloudEntry>& folderKey)
{
    // A folder deleted elsewhere cannot have known this device's files that are not uploaded
    // yet: deleting them with it would lose the only copy. They move to the library folder.
    std::shared_ptr<CloudEntry> stored = FindEntryById(folderKey);
    // Special folders are never deleted, so nothing in them needs a new home.
    if (!stored || stored->type != UserFolder)
        return;
    auto* folder = static_cast<CloudFolderEntry*>(stored.get());
    std::vector<std::shared_ptr<CloudEntry>> local;
    for (auto it = walkStart(stored); it != sets->byPath.end() && (*it)->IsDescendantOf(folder); ++it) {
        if (isLocalFile(**it))
            local.push_back(*it);
    }
    if (local.empty())
        return;
    std::shared_ptr<CloudEntry> home = FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    auto* destination = home && home->IsFolderPlaceholder() && !home->IsDescendantOf(folder) && home != stored
        ? static_cast<CloudFolderEntry*>(home.get())
        : static_cast<CloudFolderEntry*>(root.get());
    for (const auto& file : local) {
        if (Move(file, destination, nullptr))
            SDL_Log("A file not yet uploaded was moved out of a folder deleted elsewhere: %s", file->GetName().c_str());
    }
}
