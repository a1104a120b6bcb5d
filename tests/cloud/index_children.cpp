// A folder's listing and the counts of files its child folders show: the same as a walk over
// everything below the folder gives, whatever was done to the index, and found without that walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/CloudDiff.h"
#include "cloud/CloudIndex.h"

namespace {

struct Listed {
    std::vector<const CloudEntry*> entries;
    // Each child folder's count of files, in the order of `entries` (-1 for a file).
    std::vector<int> counts;
};

// The listing as the plainest walk gives it: every element below the folder in path order, the
// child folders first, each counting the files that follow it and lie directly in it.
Listed referenceWalk(const CloudIndex& index, const std::shared_ptr<CloudEntry>& folder)
{
    Listed out;
    if (!folder || !folder->IsFolderPlaceholder())
        return out;
    auto* parent = static_cast<CloudFolderEntry*>(folder.get());
    std::vector<const CloudEntry*> folders;
    std::vector<int> counts;
    std::vector<const CloudEntry*> files;
    const auto& byPath = index.ByPath();
    auto it = byPath.begin();
    if (parent->GetDepth() != 1) {
        it = byPath.find(folder);
        if (it == byPath.end())
            return out;
        ++it;
    }
    for (; it != byPath.end() && (*it)->IsDescendantOf(parent); ++it) {
        const CloudEntry* e = it->get();
        if (e == folder.get())
            continue;
        if (e->GetDepth() == parent->GetDepth() + 1) {
            if (e->IsFolderPlaceholder()) {
                folders.push_back(e);
                counts.push_back(0);
            } else if (!e->HasFlag(LocallyRemoved)) {
                files.push_back(e);
            }
        } else if (!folders.empty() && !e->IsFolderPlaceholder() && !e->HasFlag(LocallyRemoved)
                   && e->IsChildOf(static_cast<const CloudFolderEntry*>(folders.back()))) {
            ++counts.back();
        }
    }
    out.entries = folders;
    out.counts = counts;
    for (const CloudEntry* f : files) {
        out.entries.push_back(f);
        out.counts.push_back(-1);
    }
    return out;
}

// Checks every folder's listing and counts, and the look-up by name, against the reference walk.
void expectListingsAsWalked(CloudIndex& index, const std::string& when)
{
    std::vector<std::shared_ptr<CloudEntry>> folders;
    for (const auto& e : index.ById()) {
        if (e->IsFolderPlaceholder())
            folders.push_back(e);
    }
    for (const auto& folder : folders) {
        SCOPED_TRACE(when + ", folder " + folder->GetPath());
        const Listed expected = referenceWalk(index, folder);
        const CloudIndex::EntryList plain = index.GetChildrenOf(folder, false);
        const CloudIndex::EntryList counted = index.GetChildrenOf(folder, true);
        std::vector<const CloudEntry*> listed;
        for (const auto& e : counted)
            listed.push_back(e.get());
        ASSERT_EQ(listed, expected.entries);
        std::vector<const CloudEntry*> listedPlain;
        for (const auto& e : plain)
            listedPlain.push_back(e.get());
        ASSERT_EQ(listedPlain, expected.entries);
        for (size_t i = 0; i < listed.size(); ++i) {
            if (expected.counts[i] >= 0) {
                EXPECT_EQ(listed[i]->GetFlags() & 0xffffu, static_cast<uint32_t>(std::min(expected.counts[i], 65535)))
                    << listed[i]->GetPath();
            }
        }
        for (const CloudEntry* e : listed) {
            const CloudEntry* first = nullptr;
            for (const CloudEntry* other : expected.entries) {
                if (other->GetName() == e->GetName().c_str() && !other->HasFlag(LocallyRemoved)) {
                    first = other;
                    break;
                }
            }
            EXPECT_EQ(index.GetChildEntryByName(folder, e->GetName().c_str()).get(), first) << e->GetName();
        }
    }
}

// Names that sort close to one another and to the paths of the folders around them: the
// letters' cases, bytes below "/" and ":" (a space, "!", "-", "."), the bytes the index escapes,
// and names shared by several entries.
const char* const kNames[] = { "a", "A", "a b", "a!", "a-", "a.y3d", "a0", "a:b", "a/b", "a%2F", "b", "B", "Box 1",
                               "box 1", "Box 10", "Box 1 ", "z", "~", "a,b", "a|b" };

// Builds a library at random and changes it in every way the index is changed, checking all
// listings after each round.
class RandomLibrary {
public:
    explicit RandomLibrary(uint32_t seed) : random(seed)
    {
        index.AddSpecialFolders();
    }

    std::shared_ptr<CloudEntry> anyEntry(bool folders, bool files)
    {
        std::vector<std::shared_ptr<CloudEntry>> pool;
        for (const auto& e : index.ById()) {
            if ((e->IsFolderPlaceholder() ? folders : files) && e->GetDepth() > 1)
                pool.push_back(e);
        }
        if (pool.empty())
            return nullptr;
        return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random)];
    }
    // A folder of the index to put something in: the root sometimes, else any folder.
    CloudFolderEntry* anyFolder()
    {
        std::shared_ptr<CloudEntry> folder = chance(5) ? nullptr : anyEntry(true, false);
        if (!folder)
            folder = index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_ROOT));
        return static_cast<CloudFolderEntry*>(folder.get());
    }
    bool chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(random) == 0; }
    const char* anyName() { return kNames[std::uniform_int_distribution<size_t>(0, std::size(kNames) - 1)(random)]; }
    std::string freshId(size_t digits)
    {
        std::string id = std::to_string(++made);
        return std::string(digits - id.size(), '1') + id;
    }

    void addFolder()
    {
        CloudFolderEntry* parent = anyFolder();
        index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(parent, freshId(30).c_str(), anyName())));
    }
    void addFile()
    {
        CloudFolderEntry* parent = anyFolder();
        // User files and store designs, whose ids are short.
        const std::string id = chance(2) ? freshId(32) : freshId(9);
        index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(parent, id.c_str(), anyName())));
    }

    // One change of any kind.
    void change()
    {
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
        case 0:
        case 1:
            addFolder();
            break;
        case 2:
        case 3:
        case 4:
            addFile();
            break;
        case 5:
            if (auto e = anyEntry(true, true))
                index.Remove(e);
            break;
        case 6:
            if (auto e = anyEntry(false, true))
                index.MarkAsLocallyRemoved(e);
            break;
        case 7:
            // Shown again, or hidden, on the entry itself: every index holding it sees it.
            if (auto e = anyEntry(false, true))
                e->SetFlag(LocallyRemoved, !e->HasFlag(LocallyRemoved));
            break;
        case 8:
            if (auto e = anyEntry(false, true))
                index.Modify(e, anyFolder(), anyName(), 10, "0123", chance(2));
            break;
        case 9:
            if (auto e = anyEntry(true, true))
                index.Move(e, anyFolder(), chance(2) ? e->GetName().c_str() : anyName());
            break;
        case 10:
            // An edited copy in the place of an entry of the same id.
            if (auto e = anyEntry(false, true)) {
                if (auto* file = dynamic_cast<CloudFileEntry*>(e.get())) {
                    std::shared_ptr<CloudEntry> copy(file->Clone(false));
                    copy->SetVariable("file_size", 7);
                    index.Move(copy);
                }
            }
            break;
        default:
            if (auto e = anyEntry(true, false))
                index.Remove(e);
            break;
        }
    }

    std::mt19937 random;
    CloudIndex index;
    int made { 0 };
};

TEST(cloud_index_children, aFolderListsAndCountsAsAWalkOverEverythingBelowItWould)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomLibrary lib(seed);
        std::vector<CloudIndex> copies;
        for (int round = 0; round < 8; ++round) {
            // A copy shares the sets until one of the two changes.
            copies.push_back(lib.index);
            for (int i = 0; i < 25; ++i)
                lib.change();
            const std::string when = "round " + std::to_string(round);
            expectListingsAsWalked(lib.index, when);
            expectListingsAsWalked(copies.back(), when + ", the copy made before it");
            if (testing::Test::HasFatalFailure())
                return;
        }
        // A diff from the first copy to the index applied to another copy, whole and a part at a
        // time; and the server's view of the index, whole and a part at a time.
        CloudDiff diff = CloudIndex::ComputeDiff(copies.front(), lib.index);
        CloudIndex whole = copies.front();
        whole.ApplyDiff(diff);
        expectListingsAsWalked(whole, "diff applied");
        CloudIndex inParts = copies.front();
        CloudIndex::DiffProgress progress;
        while (!inParts.ApplyDiffPart(diff, progress, 3))
            expectListingsAsWalked(inParts, "diff applied in part");
        expectListingsAsWalked(inParts, "diff applied in parts");
        CloudIndex server;
        server.InitWithNonLocalEntries(lib.index);
        expectListingsAsWalked(server, "without local entries");
        CloudIndex serverInParts;
        std::string nextId;
        bool started = false;
        while (!serverInParts.InitWithNonLocalEntriesPart(lib.index, nextId, started, 7))
            expectListingsAsWalked(serverInParts, "without local entries, in part");
        expectListingsAsWalked(serverInParts, "without local entries, in parts");
        // The index read from its text, the replaced versions hidden again; and read once more
        // sharing the entries of the first.
        const std::string text = lib.index.ToString();
        CloudIndex read;
        std::istringstream in(text);
        ASSERT_TRUE(read.Deserialize(in, true));
        expectListingsAsWalked(read, "read");
        CloudIndex again;
        std::istringstream inAgain(text);
        ASSERT_TRUE(again.Deserialize(inAgain, true, &read));
        expectListingsAsWalked(again, "read sharing");
        for (int i = 0; i < 10; ++i) {
            lib.change();
            read.ApplyDiff(diff);
        }
        expectListingsAsWalked(read, "read, then changed");
        expectListingsAsWalked(again, "read sharing, the other changed");
    }
}

// Lines a damaged index may hold, which the path order does not keep in one run below their
// folders: a file whose path ends with "/", two folders of the same path, a NUL byte in a path.
// The listing is still what the walk gives.
TEST(cloud_index_children, aDamagedIndexListsAsTheWalkDoes)
{
    const std::string library = "CLOUD_ID_LIBRARY:1000000000002/";
    const std::string box = library + "Box:222222222222222222222222222222/";
    const std::string good = "222222222222222222222222222222||" + box + ".\n"
        + "11|file_size=1|" + box + "a:11\n" + "12|file_size=1|" + box + "b:12\n" + "13|file_size=1|" + library + "c:13";
    const std::string damaged[] = {
        "14|file_size=1|" + box + "d:14/",
        "14|file_size=1|" + library + "Box:222222222222222222222222222222/",
        "333333333333333333333333333333||" + box + ".",
        "14|file_size=1|" + box + "e" + std::string(1, '\0') + "f:14",
        "333333333333333333333333333333||" + library + "B" + std::string(1, '\0') + "x:333333333333333333333333333333/.",
    };
    for (const std::string& line : damaged) {
        SCOPED_TRACE(line);
        CloudIndex index;
        index.AddSpecialFolders();
        std::istringstream in(index.ToString() + "\n" + good + "\n" + line);
        ASSERT_TRUE(index.Deserialize(in, false));
        expectListingsAsWalked(index, "damaged");
        // And once the damaged entry is gone again.
        index.Remove(index.FindEntryById(CloudEntry::CreateEmptyEntry(line.substr(0, line.find('|')).c_str())));
        expectListingsAsWalked(index, "damaged entry removed");
    }
}

// Listing a folder looks at what it lists and steps past each child folder's content: the root of
// a library of many full folders is listed without a look at their files.
TEST(cloud_index_children, listingAFolderLooksAtWhatItListsNotAtEverythingBelowIt)
{
    CloudIndex index;
    index.AddSpecialFolders();
    auto root = index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_ROOT));
    auto* top = static_cast<CloudFolderEntry*>(root.get());
    std::shared_ptr<CloudEntry> last;
    for (int f = 0; f < 40; ++f) {
        last = top->CreateFolderChildEntry(("Set " + std::to_string(f)).c_str());
        ASSERT_TRUE(index.Add(last));
        auto* folder = static_cast<CloudFolderEntry*>(last.get());
        auto inner = folder->CreateFolderChildEntry("Parts");
        ASSERT_TRUE(index.Add(inner));
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(index.Add(folder->CreateChildEntry(std::to_string(1000 + f * 1000 + i).c_str(), "Box.y3d")));
            ASSERT_TRUE(index.Add(static_cast<CloudFolderEntry*>(inner.get())
                                      ->CreateChildEntry(std::to_string(500000 + f * 1000 + i).c_str(), "Part.y3d")));
        }
    }
    index.MarkAsLocallyRemoved(index.GetChildrenOf(last, false).back());

    uint64_t before = index.ListingLooks();
    const CloudIndex::EntryList listed = index.GetChildrenOf(root, true);
    ASSERT_EQ(listed.size(), 44u);
    EXPECT_LE(index.ListingLooks() - before, listed.size() + 1);
    for (const auto& e : listed) {
        const uint32_t files = e->GetType() == SpecialFolder ? 0u : e == last ? 99u : 100u;
        EXPECT_EQ(e->GetFlags() & 0xffffu, files) << e->GetName();
    }

    // A folder's own files are looked at, its subfolders' not.
    before = index.ListingLooks();
    EXPECT_EQ(index.GetChildrenOf(last, true).size(), 100u);
    EXPECT_LE(index.ListingLooks() - before, 101u);
    before = index.ListingLooks();
    EXPECT_TRUE(index.GetChildEntryByName(root, "Set 7"));
    EXPECT_LE(index.ListingLooks() - before, listed.size() + 1);
}

}  // namespace
