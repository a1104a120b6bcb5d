// A library's index: its text on disk, moves and versions of entries, listing, search and the
// diffs a sync exchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "cloud/CloudDiff.h"
#include "cloud/CloudIndex.h"
#include "core/CloudUtils.h"

namespace {

std::string indexDigits(size_t n, char d)
{
    return std::string(n, d);
}

// An index holding the special folders, with handy access to the library folder.
struct Library {
    Library()
    {
        index.AddSpecialFolders();
        library = index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    }
    CloudFolderEntry* folder() const { return static_cast<CloudFolderEntry*>(library.get()); }
    std::shared_ptr<CloudEntry> addFolder(CloudEntry* parent, char d, const char* name)
    {
        auto e = std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(parent, indexDigits(30, d).c_str(), name));
        EXPECT_TRUE(index.Add(e));
        return e;
    }
    std::shared_ptr<CloudEntry> addFile(CloudEntry* parent, char d, const char* name, const char* keywords = nullptr)
    {
        auto e = std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(parent, indexDigits(32, d).c_str(), name));
        if (keywords)
            e->SetVariable("keywords", keywords);
        EXPECT_TRUE(index.Add(e));
        return e;
    }
    std::vector<std::string> names(const CloudIndex::EntryList& list) const
    {
        std::vector<std::string> out;
        for (const auto& e : list)
            out.push_back(e->GetName());
        return out;
    }

    CloudIndex index;
    std::shared_ptr<CloudEntry> library;
};

TEST(cloud_index, theIndexTextRoundTripsByteForByte)
{
    Library lib;
    auto boxes = lib.addFolder(lib.library.get(), '2', "Boxes");
    lib.addFile(boxes.get(), '3', "a,b|c=d%e.y3d", "red, blue");
    const std::string text = lib.index.ToString();
    EXPECT_NE(text.back(), '\n') << "no line feed after the last line";

    CloudIndex read;
    std::istringstream in(text);
    ASSERT_TRUE(read.Deserialize(in, false));
    EXPECT_EQ(read.ToString(), text);
    EXPECT_EQ(read.size(), lib.index.size());

    // A blank line between the lines, or a line feed after the last, reads the same index.
    std::string spaced = text;
    spaced.insert(spaced.find('\n') + 1, "\n");
    spaced += "\n";
    CloudIndex again;
    std::istringstream spacedIn(spaced);
    ASSERT_TRUE(again.Deserialize(spacedIn, false));
    EXPECT_EQ(again.ToString(), text);

    // A rejected line or a repeated id stops the load.
    CloudIndex broken;
    std::istringstream repeated(text + "\n" + text.substr(0, text.find('\n')));
    EXPECT_FALSE(broken.Deserialize(repeated, false));
}

// The ids of the path set, in its order.
std::vector<std::string> pathOrder(const CloudIndex& index)
{
    std::vector<std::string> ids;
    for (const auto& e : index.ByPath())
        ids.push_back(e->GetId());
    return ids;
}

TEST(cloud_index, aReadIndexEqualsTheOneItWasWrittenFrom)
{
    // Folders in folders, names that sort differently in lower case, a store design, a file
    // beside a folder of a similar name: the read index must list, place and hash as the one
    // built entry by entry, whatever order its lines come in.
    Library lib;
    auto boxes = lib.addFolder(lib.library.get(), '2', "Boxes");
    auto inner = lib.addFolder(boxes.get(), '3', "inner");
    auto deep = lib.addFolder(inner.get(), '4', "Deep");
    lib.addFile(boxes.get(), '5', "Zeta.y3d");
    lib.addFile(boxes.get(), '6', "alpha.y3d");
    lib.addFile(inner.get(), '7', "b.y3d");
    lib.addFile(deep.get(), '8', "c.y3d");
    lib.addFile(lib.library.get(), '9', "Boxes.y3d");
    auto design = std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(boxes.get(), "4711", "Design.y3d"));
    ASSERT_TRUE(lib.index.Add(design));
    const std::string text = lib.index.ToString();

    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    std::vector<std::string> reversed(lines.rbegin(), lines.rend());
    for (const auto& order : { lines, reversed }) {
        std::string joined;
        for (const auto& line : order)
            joined += line + "\n";
        CloudIndex read;
        std::istringstream in(joined);
        ASSERT_TRUE(read.Deserialize(in, false));
        EXPECT_EQ(read.ToString(), text);
        EXPECT_EQ(read.Sha1(false), CloudUtils::GetHexSha1(text));
        EXPECT_EQ(pathOrder(read), pathOrder(lib.index));
        for (const auto& e : lib.index.ById()) {
            auto r = read.FindEntryById(e);
            ASSERT_TRUE(r) << e->GetId();
            EXPECT_EQ(r->GetPathItems(), e->GetPathItems()) << e->GetId();
            EXPECT_EQ(r->GetDepth(), e->GetDepth()) << e->GetId();
            EXPECT_EQ(r->GetName(), e->GetName()) << e->GetId();
        }
        EXPECT_EQ(lib.names(read.GetChildrenOf(boxes, false)), lib.names(lib.index.GetChildrenOf(boxes, false)));
    }
}

// The ids of the index's entries in the order of the path comparer, found by sorting them all.
std::vector<std::string> comparerOrder(const CloudIndex& index)
{
    std::vector<std::shared_ptr<CloudEntry>> all(index.ById().begin(), index.ById().end());
    std::sort(all.begin(), all.end(), CloudEntryPathComparer());
    std::vector<std::string> ids;
    for (const auto& e : all)
        ids.push_back(e->GetId());
    return ids;
}

// A long index is put in path order a folder at a time, on several threads, and a folder of most
// of the entries on its own; a damaged line whose path holds a NUL byte leaves the order
// to the comparer alone. Either way the read index lists every entry once, as the comparer orders
// them and as the index it was written from lists them.
TEST(cloud_index, aLongIndexReadAFolderAtATimeListsInPathOrder)
{
    // The lines as a saved index holds them, in id order: 200 folders, every tenth in the library
    // folder and the others in the last of those, 50 files in each, 70,000 in one of them and
    // 500 in the library folder, their names in both cases.
    const std::string libraryPath = "CLOUD_ID_LIBRARY:1000000000002/";
    std::vector<std::string> folderPaths;
    std::string text;
    text.reserve(10u << 20);
    for (int f = 0; f < 200; ++f) {
        char id[31];
        std::snprintf(id, sizeof id, "2%029d", f);
        const std::string& parent = f % 10 == 0 ? libraryPath : folderPaths[static_cast<size_t>(f / 10 * 10)];
        folderPaths.push_back(parent + (f % 3 ? "box " : "Box ") + std::to_string(f % 17) + ":" + id + "/");
    }
    int next = 0;
    const auto addFiles = [&](const std::string& folder, int count) {
        for (int i = 0; i < count; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "1%010d", ++next);
            text += std::string(id) + "|file_size=" + std::to_string(i) + "|" + folder + (i % 2 ? "part " : "Part ")
                + std::to_string(i % 1000) + ".y3d:" + id + "\n";
        }
    };
    for (const std::string& folder : folderPaths)
        addFiles(folder, 50);
    addFiles(folderPaths[7], 70000);
    addFiles(libraryPath, 500);
    for (size_t f = 0; f < folderPaths.size(); ++f) {
        const std::string& path = folderPaths[f];
        const std::string id = path.substr(path.size() - 31, 30);
        text += id + "||" + path + ".\n";
    }
    Library lib;
    text = lib.index.ToString() + "\n" + text;
    text.pop_back();
    const std::string damaged = text + "\n" + "19999999999|" + "|" + libraryPath + "a" + std::string(1, '\0')
        + "b:200000000000000000000000000000/c.y3d:19999999999";

    const std::string* const cases[] = { &text, &damaged };
    for (const std::string* lines : cases) {
        CloudIndex read;
        std::istringstream in(*lines);
        ASSERT_TRUE(read.Deserialize(in, false));
        EXPECT_EQ(read.ById().size(), lines == &text ? 80707u : 80708u);
        EXPECT_EQ(read.ByPath().size(), read.ById().size());
        EXPECT_EQ(pathOrder(read), comparerOrder(read));
        if (lines == &text) {
            EXPECT_EQ(read.ToString(), text);
        }
    }
}

TEST(cloud_index, aSecondIndexSharesTheEntriesItHoldsUnchanged)
{
    Library lib;
    auto boxes = lib.addFolder(lib.library.get(), '2', "Boxes");
    auto same = lib.addFile(boxes.get(), '3', "same.y3d");
    auto changed = lib.addFile(boxes.get(), '4', "changed.y3d");
    auto hidden = lib.addFile(boxes.get(), '5', "hidden.y3d");
    auto local = lib.addFile(boxes.get(), '6', "local.y3d");
    local->SetVariable("_loc", "1");
    const std::string atSyncText = lib.index.ToString();
    changed->SetVariable("keywords", "new");
    const std::string working = lib.index.ToString(false);

    CloudIndex index;
    std::istringstream workingIn(working);
    ASSERT_TRUE(index.Deserialize(workingIn, false));
    auto hiddenNow = index.FindEntryById(hidden);
    ASSERT_TRUE(hiddenNow);
    hiddenNow->SetFlag(LocallyRemoved, true);
    CloudIndex atSync;
    std::istringstream atSyncIn(atSyncText);
    ASSERT_TRUE(atSync.Deserialize(atSyncIn, false, &index));
    EXPECT_EQ(atSync.ToString(), atSyncText);
    EXPECT_EQ(atSync.FindEntryById(same), index.FindEntryById(same)) << "an unchanged line is one entry";
    EXPECT_NE(atSync.FindEntryById(changed), index.FindEntryById(changed));
    EXPECT_NE(atSync.FindEntryById(hidden), hiddenNow) << "a hidden file is not shown hidden in the other index";
    EXPECT_FALSE(atSync.FindEntryById(hidden)->HasFlag(LocallyRemoved));
    EXPECT_NE(atSync.FindEntryById(local), index.FindEntryById(local))
        << "a file not uploaded yet changes in place when its upload ends";
}

// A second index read from the same lines shares every entry; its path set is its own, in the
// same order, and changes apart from the first's. One line fewer or more gives its own order.
TEST(cloud_index, aFullySharedIndexKeepsItsOwnPathOrder)
{
    Library lib;
    auto boxes = lib.addFolder(lib.library.get(), '2', "Boxes");
    lib.addFile(boxes.get(), '3', "b.y3d");
    lib.addFile(boxes.get(), '4', "A.y3d");
    auto last = lib.addFile(lib.library.get(), '5', "c.y3d");
    const std::string text = lib.index.ToString(false);
    const std::string fewer = text.substr(0, text.rfind('\n'));
    auto pathOrder = [](const CloudIndex& index) {
        std::vector<std::string> ids;
        for (const auto& e : index.ByPath())
            ids.push_back(e->GetId());
        return ids;
    };
    CloudIndex first;
    std::istringstream firstIn(text);
    ASSERT_TRUE(first.Deserialize(firstIn, false));
    for (const std::string& secondText : { text, fewer }) {
        CloudIndex second;
        std::istringstream secondIn(secondText);
        ASSERT_TRUE(second.Deserialize(secondIn, false, &first));
        CloudIndex alone;
        std::istringstream aloneIn(secondText);
        ASSERT_TRUE(alone.Deserialize(aloneIn, false));
        EXPECT_EQ(pathOrder(second), pathOrder(alone));
        EXPECT_EQ(second.ById().size(), second.ByPath().size());
        ASSERT_TRUE(second.Remove(second.FindEntryById(boxes)));
        EXPECT_TRUE(first.FindEntryById(boxes)) << "the first index keeps what the second removes";
        EXPECT_EQ(first.ByPath().size(), first.ById().size());
        EXPECT_EQ(second.ByPath().size(), second.ById().size());
    }
    EXPECT_TRUE(first.FindEntryById(last));
}

// A copy of an index, and an index read as all of another, share the other's sets until one of
// the two changes: whichever changes, the other keeps its entries, its lines and its order.
TEST(cloud_index, aChangeToOneOfTwoSharingIndexesLeavesTheOtherAsItWas)
{
    struct Change {
        const char* what;
        std::function<void(CloudIndex&)> apply;
    };
    const std::vector<Change> changes = {
        { "add", [](CloudIndex& i) {
              auto top = i.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
              EXPECT_TRUE(i.Add(static_cast<CloudFolderEntry*>(top.get())->CreateChildEntry(indexDigits(32, '7').c_str(), "new.y3d")));
          } },
        { "remove a folder", [](CloudIndex& i) { EXPECT_TRUE(i.Remove(i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(30, '2').c_str())))); } },
        { "replace an entry", [](CloudIndex& i) {
              auto file = i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(32, '3').c_str()));
              std::map<std::string, std::string> vars { { "keywords", "changed" } };
              EXPECT_TRUE(i.Move(static_cast<CloudFileEntry*>(file.get())->Modify(nullptr, vars)));
          } },
        { "move a folder", [](CloudIndex& i) {
              auto folder = i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(30, '2').c_str()));
              EXPECT_TRUE(i.Move(folder, i.GetRoot().get(), "Moved"));
          } },
        { "new version", [](CloudIndex& i) {
              auto file = i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(32, '4').c_str()));
              auto folder = i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(30, '2').c_str()));
              EXPECT_TRUE(i.Modify(file, static_cast<CloudFolderEntry*>(folder.get()), "v2.y3d", 5, "hash", false));
          } },
        { "hide", [](CloudIndex& i) { EXPECT_TRUE(i.MarkAsLocallyRemoved(i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(32, '4').c_str())))); } },
        { "apply a diff", [](CloudIndex& i) {
              CloudDiff diff;
              diff.deletions.push_back(i.FindEntryById(CloudEntry::CreateEmptyEntry(indexDigits(32, '3').c_str())));
              i.ApplyDiff(diff);
          } },
        { "read other lines", [](CloudIndex& i) {
              std::istringstream in(std::string(CLOUD_ID_ROOT) + "||.");
              EXPECT_TRUE(i.Deserialize(in, false));
          } },
    };
    Library lib;
    auto boxes = lib.addFolder(lib.library.get(), '2', "Boxes");
    lib.addFile(boxes.get(), '3', "b.y3d");
    lib.addFile(boxes.get(), '4', "A.y3d");
    const std::string text = lib.index.ToString(false);
    // Both sets in their order, each entry with its line and flags.
    auto look = [](const CloudIndex& index) {
        std::string out;
        auto add = [&out](const auto& set) {
            for (const auto& e : set) {
                e->AppendData(out);
                out += " " + std::to_string(e->GetFlags()) + "\n";
            }
            out += "--\n";
        };
        add(index.ById());
        add(index.ByPath());
        return out;
    };
    for (const Change& change : changes) {
        for (bool byCopy : { true, false }) {
            for (bool changeTheSecond : { true, false }) {
                SCOPED_TRACE(std::string(change.what) + (byCopy ? ", copied" : ", read") + (changeTheSecond ? ", second changed" : ", first changed"));
                CloudIndex first;
                std::istringstream firstIn(text);
                ASSERT_TRUE(first.Deserialize(firstIn, false));
                const std::string before = look(first);
                CloudIndex second;
                if (byCopy) {
                    second = first;
                } else {
                    std::istringstream secondIn(text);
                    ASSERT_TRUE(second.Deserialize(secondIn, false, &first));
                }
                ASSERT_TRUE(second.SharesEntriesWith(first));
                CloudIndex& changed = changeTheSecond ? second : first;
                const CloudIndex& kept = changeTheSecond ? first : second;
                change.apply(changed);
                EXPECT_FALSE(changed.SharesEntriesWith(kept));
                EXPECT_NE(look(changed), before);
                EXPECT_EQ(look(kept), before);
                EXPECT_EQ(changed.ById().size(), changed.ByPath().size());
            }
        }
    }
}

// Lines that repeat one of the other index's lines, or leave one out, are no copy of it.
TEST(cloud_index, anIndexReadAsPartOfAnotherKeepsItsOwnSets)
{
    Library lib;
    auto boxes = lib.addFolder(lib.library.get(), '2', "Boxes");
    lib.addFile(boxes.get(), '3', "b.y3d");
    const std::string text = lib.index.ToString(false);
    CloudIndex first;
    std::istringstream firstIn(text);
    ASSERT_TRUE(first.Deserialize(firstIn, false));
    const std::string lastLine = text.substr(text.rfind('\n') + 1);

    CloudIndex repeated;
    std::istringstream repeatedIn(text + "\n" + lastLine);
    EXPECT_FALSE(repeated.Deserialize(repeatedIn, false, &first)) << "an id read twice is refused";
    EXPECT_FALSE(repeated.SharesEntriesWith(first));
    EXPECT_EQ(repeated.size(), first.size()) << "the lines before the repeated one stay";
    EXPECT_EQ(repeated.ByPath().size(), first.size());

    CloudIndex fewer;
    std::istringstream fewerIn(text.substr(0, text.rfind('\n')));
    ASSERT_TRUE(fewer.Deserialize(fewerIn, false, &first));
    EXPECT_FALSE(fewer.SharesEntriesWith(first));
    EXPECT_EQ(fewer.size() + 1, first.size());
    EXPECT_EQ(fewer.ByPath().size(), fewer.size());
}

TEST(cloud_index, movingAFolderCarriesItsContentAndKeepsIds)
{
    Library lib;
    auto a = lib.addFolder(lib.library.get(), '2', "A");
    auto b = lib.addFolder(a.get(), '3', "B");
    auto c = lib.addFile(b.get(), '4', "c.y3d");
    auto target = lib.addFolder(lib.library.get(), '5', "Target");
    ASSERT_TRUE(lib.index.Move(a, static_cast<CloudFolderEntry*>(target.get()), "A"));
    auto movedC = lib.index.FindEntryById(c);
    ASSERT_TRUE(movedC);
    EXPECT_EQ(movedC->GetPath(), target->GetPath() + "A:" + a->GetId() + "/B:" + b->GetId() + "/c.y3d:" + c->GetId());
    EXPECT_EQ(lib.index.ById().size(), lib.index.ByPath().size());

    // Into itself or into one of its own subfolders: refused.
    auto movedA = lib.index.FindEntryById(a);
    auto movedB = lib.index.FindEntryById(b);
    EXPECT_FALSE(lib.index.Move(movedA, static_cast<CloudFolderEntry*>(movedA.get()), "A"));
    EXPECT_FALSE(lib.index.Move(movedA, static_cast<CloudFolderEntry*>(movedB.get()), "A"));
    // A special folder stays; a file already there under its name too.
    EXPECT_FALSE(lib.index.Move(lib.library, static_cast<CloudFolderEntry*>(target.get()), "CLOUD_ID_LIBRARY"));
    EXPECT_FALSE(lib.index.Move(movedC, static_cast<CloudFolderEntry*>(movedB.get()), "c.y3d"));

    // Removing a folder takes everything below it; a special folder stays.
    EXPECT_FALSE(lib.index.Remove(lib.library));
    ASSERT_TRUE(lib.index.Remove(movedA));
    EXPECT_FALSE(lib.index.HasEntry(b));
    EXPECT_FALSE(lib.index.HasEntry(c));
    EXPECT_EQ(lib.index.ById().size(), lib.index.ByPath().size());
}

TEST(cloud_index, aNewVersionHidesTheOldOneUntilUploaded)
{
    Library lib;
    auto old = lib.addFile(lib.library.get(), '6', "box.y3d");
    auto fresh = lib.index.Modify(old, lib.folder(), "box.y3d", 10, "hash", true);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetVariable("_rep"), old->GetId());
    EXPECT_EQ(lib.index.size(), 2u + 7u);
    EXPECT_TRUE(lib.index.FindEntryById(old)->HasFlag(LocallyRemoved));
    EXPECT_EQ(lib.names(lib.index.GetChildrenOf(lib.library, false)),
              (std::vector<std::string> { "3D", "CLOUD_ID_RECENT_DOWNLOADS", "box.y3d" }));

    // As the server knows it: no local file, the hidden one back.
    CloudIndex server;
    server.InitWithNonLocalEntries(lib.index);
    EXPECT_FALSE(server.HasEntry(fresh));
    EXPECT_FALSE(server.FindEntryById(old)->HasFlag(LocallyRemoved));
}

TEST(cloud_index, theRootListsItsSpecialFoldersInByteOrder)
{
    Library lib;
    auto root = lib.index.GetRoot();
    EXPECT_EQ(lib.names(lib.index.GetChildrenOf(root, true)),
              (std::vector<std::string> { "CLOUD_ID_FONTS", "CLOUD_ID_LIBRARY", "CLOUD_ID_PATTERNS", "CLOUD_ID_RECYCLE_BIN" }));
    const std::string before = lib.index.ToString();
    lib.index.AddSpecialFolders();
    EXPECT_FALSE(lib.index.isDirty());
    EXPECT_EQ(lib.index.ToString(), before);
}

TEST(cloud_index, searchFindsWordsAndPhrases)
{
    Library lib;
    lib.addFile(lib.library.get(), '1', "Red Box.y3d");
    lib.addFile(lib.library.get(), '2', "box.y3d", "red,toy");
    lib.addFile(lib.library.get(), '3', "redbox.y3d");
    lib.addFile(lib.library.get(), '4', "Box Lid.y3d");
    lib.addFile(lib.library.get(), '5', "big box lid.y3d");
    lib.addFile(lib.library.get(), '6', "boxlid.y3d");
    lib.addFile(lib.library.get(), '7', "blue.stl", "red, blue");
    lib.addFile(lib.library.get(), '8', "cab.y3d");
    struct Case {
        const char* query;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        { "red box", { "box.y3d", "Red Box.y3d", "redbox.y3d" } },
        // A phrase also matches a text that ends inside it ("box" for "box lid").
        { "\"box lid\"", { "big box lid.y3d", "Box Lid.y3d", "box.y3d", "Red Box.y3d" } },
        { "box lid", { "big box lid.y3d", "Box Lid.y3d", "boxlid.y3d" } },
        { "y3d", {} },
        { "a;b.c", { "cab.y3d" } },
        { "\"", { "big box lid.y3d", "blue.stl", "Box Lid.y3d", "box.y3d", "boxlid.y3d", "cab.y3d", "Red Box.y3d", "redbox.y3d" } },
        { "\"box", { "big box lid.y3d", "Box Lid.y3d", "box.y3d", "boxlid.y3d", "Red Box.y3d", "redbox.y3d" } },
        { "blue", { "blue.stl" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib.names(lib.index.GetDescendentOf(lib.library, c.query)), c.found) << c.query;
    // A folder that is not in the index has nothing below it.
    Library other;
    auto stranger = other.addFolder(other.library.get(), '9', "Elsewhere");
    EXPECT_TRUE(lib.index.GetDescendentOf(stranger, nullptr).empty());
}

TEST(cloud_index, searchListsEachDesignOnceWhileItsNewVersionWaitsForUpload)
{
    // A version saved here hides the one it replaces until it is uploaded: the folder lists one
    // design, and so does a search of its name.
    Library lib;
    auto old = lib.addFile(lib.library.get(), '1', "Coaster 2.y3d");
    lib.addFile(lib.library.get(), '2', "coaster stand.y3d");
    auto* file = dynamic_cast<CloudFileEntry*>(old.get());
    ASSERT_TRUE(file);
    std::shared_ptr<CloudEntry> newer =
        lib.index.Modify(old, lib.folder(), "Coaster 2.y3d", 5, "ef01", true);
    ASSERT_TRUE(newer);
    ASSERT_TRUE(lib.index.FindEntryById(old)->HasFlag(LocallyRemoved));
    const std::vector<std::string> listed = lib.names(lib.index.GetChildrenOf(lib.library, false));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Coaster 2.y3d"), 1);
    for (const char* query : { "coaster", "Coaster 2", "\"coaster 2\"" }) {
        SCOPED_TRACE(query);
        const CloudIndex::EntryList found = lib.index.GetDescendentOf(lib.library, query);
        const size_t named = static_cast<size_t>(
            std::count_if(found.begin(), found.end(), [](const auto& e) { return e->GetName() == "Coaster 2.y3d"; }));
        EXPECT_EQ(named, 1u);
        for (const auto& e : found)
            EXPECT_NE(e->GetId(), old->GetId());
    }
}

TEST(cloud_index, diffsAreComputedAppliedAndExchanged)
{
    Library atSync;
    auto kept = atSync.addFile(atSync.library.get(), '1', "kept.y3d");
    auto renamed = atSync.addFile(atSync.library.get(), '2', "old name.y3d");
    auto deleted = atSync.addFile(atSync.library.get(), '3', "deleted.y3d");
    CloudIndex current(atSync.index);
    EXPECT_TRUE(CloudIndex::ComputeDiff(atSync.index, current).empty());

    ASSERT_TRUE(current.Remove(deleted));
    ASSERT_TRUE(current.Move(renamed, atSync.folder(), "new name.y3d"));
    auto added = std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(atSync.library.get(), "77", "store.y3d"));
    ASSERT_TRUE(current.Add(added));
    auto local = atSync.folder()->CreateUserFileChildEntry("local.y3d", 1, "host", "hash", nullptr);
    ASSERT_TRUE(current.Add(local));

    CloudDiff diff = CloudIndex::ComputeDiff(atSync.index, current);
    ASSERT_EQ(diff.additions.size(), 1u);
    EXPECT_EQ(diff.additions.front()->GetId(), "77");
    ASSERT_EQ(diff.moves.size(), 1u);
    EXPECT_EQ(diff.moves.front()->GetName(), "new name.y3d");
    ASSERT_EQ(diff.deletions.size(), 1u);
    EXPECT_EQ(diff.deletions.front()->GetId(), deleted->GetId());

    // Written as JSON and read back, the diff brings the synced index to the current one.
    StdStringBuffer json;
    rapidjson::Writer<StdStringBuffer> writer(json);
    diff.Serialize(writer);
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(json.text.c_str()).HasParseError()) << json.text;
    CloudDiff back;
    ASSERT_TRUE(back.Populate(doc));
    atSync.index.ApplyDiff(back);
    EXPECT_EQ(atSync.index.ToString(), current.ToString(true));

    StdStringBuffer empty;
    rapidjson::Writer<StdStringBuffer> emptyWriter(empty);
    CloudDiff().Serialize(emptyWriter);
    EXPECT_EQ(empty.text, R"({"additions":[],"deletions":[],"moves":[]})");

    // A rejected line stops reading; what came before it stays.
    rapidjson::Document bad;
    bad.Parse(R"({"additions":["1000000000006||."],"moves":[1,"123456789012|a=1|x:123456789012"]})");
    CloudDiff partial;
    EXPECT_FALSE(partial.Populate(bad));
    EXPECT_EQ(partial.additions.size(), 1u);
}

}  // namespace
