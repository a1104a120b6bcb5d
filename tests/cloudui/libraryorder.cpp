// The order in which the library page lists a folder or search results for each of the four
// sort keys: folders first by name, files by the key; names that differ only by case, equal
// names and equal days keep the index's order; "za" turns folders and files round separately.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/CloudIndex.h"
#include "cloudui/CloudLibraryPanel.h"

namespace {

using Entry = std::shared_ptr<CloudEntry>;

std::string fileId(int n)
{
    const std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), '1') + digits;
}

// A folder of user folders and files as an index holds it, each file dated `day` days after
// the cache epoch.
class LibraryOrder : public ::testing::Test {
protected:
    Entry folder(const char* name)
    {
        Entry e = static_cast<CloudFolderEntry*>(index.GetRoot().get())->CreateFolderChildEntry(name);
        EXPECT_TRUE(index.Add(e));
        return e;
    }
    Entry file(int n, const char* name, int day)
    {
        Entry e(CloudEntry::CreateEntry(index.GetRoot().get(), fileId(n).c_str(), name));
        static_cast<CloudFileEntry*>(e.get())->SetModificationDate(getCacheEpoch() + day * 86400 + 3600);
        EXPECT_EQ(e->GetFlags() & 0xffff, static_cast<uint32_t>(day));
        EXPECT_TRUE(index.Add(e));
        return e;
    }
    // The names shown, files with their number ("Cube.stl#1").
    static std::vector<std::string> shown(const std::vector<Entry>& entries)
    {
        std::vector<std::string> names;
        for (const Entry& e : entries) {
            std::string name = e->GetName();
            if (!e->IsFolderPlaceholder())
                name += "#" + std::string(1, e->GetId().back());
            names.push_back(name);
        }
        return names;
    }
    std::vector<std::string> ordered(const std::string& key, bool searching = false)
    {
        CloudIndex::EntryList listing = index.GetChildrenOf(index.GetRoot(), true);
        return shown(CloudLibraryPanel::orderListing(listing, key, searching));
    }

    CloudIndex index;
};

TEST_F(LibraryOrder, foldersLeadByNameAndFilesFollowTheKey)
{
    // The index keeps folders in byte order ("Beta", "Gamma", "alpha") and files by lower-cased
    // name, then id.
    folder("Beta");
    folder("alpha");
    folder("Gamma");
    file(1, "Cube.stl", 10);
    file(2, "cube.stl", 30);
    file(3, "apple.stl", 20);
    file(4, "Zed.stl", 20);
    file(5, "cube.stl", 10);

    struct Case {
        const char* key;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "az", { "alpha", "Beta", "Gamma", "apple.stl#3", "Cube.stl#1", "cube.stl#2", "cube.stl#5", "Zed.stl#4" } },
        // Files of one name come in descending id order.
        { "za", { "Gamma", "Beta", "alpha", "Zed.stl#4", "cube.stl#5", "cube.stl#2", "Cube.stl#1", "apple.stl#3" } },
        // Equal days keep the name order.
        { "newestFirst", { "alpha", "Beta", "Gamma", "cube.stl#2", "apple.stl#3", "Zed.stl#4", "Cube.stl#1", "cube.stl#5" } },
        { "oldestFirst", { "alpha", "Beta", "Gamma", "Cube.stl#1", "cube.stl#5", "apple.stl#3", "Zed.stl#4", "cube.stl#2" } },
        // An unknown key leaves the files in the index's order.
        { "other", { "alpha", "Beta", "Gamma", "apple.stl#3", "Cube.stl#1", "cube.stl#2", "cube.stl#5", "Zed.stl#4" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ordered(c.key), c.expected) << c.key;
}

TEST_F(LibraryOrder, onlyFoldersOnlyFilesAndNothingOrderForEveryKey)
{
    for (const char* key : { "az", "za", "newestFirst", "oldestFirst" })
        EXPECT_TRUE(ordered(key).empty()) << key;

    folder("beta");
    folder("Alpha");
    const std::vector<std::string> byName { "Alpha", "beta" };
    const std::vector<std::string> reversed { "beta", "Alpha" };
    for (const char* key : { "az", "newestFirst", "oldestFirst" })
        EXPECT_EQ(ordered(key), byName) << key;
    EXPECT_EQ(ordered("za"), reversed);

    CloudIndex onlyFiles;
    index = onlyFiles;
    file(1, "b.stl", 5);
    file(2, "A.stl", 9);
    file(3, "c.stl", 1);
    EXPECT_EQ(ordered("az"), (std::vector<std::string> { "A.stl#2", "b.stl#1", "c.stl#3" }));
    EXPECT_EQ(ordered("za"), (std::vector<std::string> { "c.stl#3", "b.stl#1", "A.stl#2" }));
    EXPECT_EQ(ordered("newestFirst"), (std::vector<std::string> { "A.stl#2", "b.stl#1", "c.stl#3" }));
    EXPECT_EQ(ordered("oldestFirst"), (std::vector<std::string> { "c.stl#3", "b.stl#1", "A.stl#2" }));
}

TEST_F(LibraryOrder, searchResultsMixFoldersAndFilesByNameOrKeepLeadingFoldersForDates)
{
    Entry boxes = folder("boxes");
    Entry alpha = folder("Alpha");
    Entry lid = file(1, "lid.stl", 3);
    Entry cube = file(2, "Cube.stl", 8);
    Entry zeta = folder("zeta");
    // Results as a search could hand them over: two folders first, then a file, a folder, a file.
    const std::vector<Entry> results { boxes, alpha, lid, zeta, cube };
    const auto order = [&](const char* key) {
        CloudIndex::EntryList listing(results.begin(), results.end());
        return shown(CloudLibraryPanel::orderListing(listing, key, true));
    };
    EXPECT_EQ(order("az"), (std::vector<std::string> { "Alpha", "boxes", "Cube.stl#2", "lid.stl#1", "zeta" }));
    EXPECT_EQ(order("za"), (std::vector<std::string> { "zeta", "lid.stl#1", "Cube.stl#2", "boxes", "Alpha" }));
    // The leading folders by name, then everything after them by day, folders (day 0) included.
    EXPECT_EQ(order("newestFirst"), (std::vector<std::string> { "Alpha", "boxes", "Cube.stl#2", "lid.stl#1", "zeta" }));
    EXPECT_EQ(order("oldestFirst"), (std::vector<std::string> { "Alpha", "boxes", "zeta", "lid.stl#1", "Cube.stl#2" }));
}

}  // namespace
