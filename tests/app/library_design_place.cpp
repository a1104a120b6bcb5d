// Where a design opened from the library stands after another computer of the account worked on
// the library: moved, renamed, saved anew, replaced or deleted there; and the name of the copy
// that keeps this computer's version beside another one.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/LibraryDesignPlace.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"

namespace {

using Standing = LibraryDesignPlace::Standing;

std::shared_ptr<CloudEntry> byId(const CloudIndex& index, const std::string& id)
{
    return index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
}

CloudFolderEntry* folderOf(const std::shared_ptr<CloudEntry>& entry)
{
    return static_cast<CloudFolderEntry*>(entry.get());
}

// A library with the fixed folders, a folder "Gifts" beside "3D", and "Coaster.y3d" in "3D" as
// the server knows it (uploaded: no "_loc").
struct Library {
    Library()
    {
        index.AddSpecialFolders();
        threeD = byId(index, CLOUD_ID_3D);
        gifts = folderOf(byId(index, CLOUD_ID_LIBRARY))->CreateFolderChildEntry("Gifts");
        index.Add(gifts);
        opened = folderOf(threeD)->CreateUserFileChildEntry("Coaster.y3d", 10, "desk-pc", "aaaa", nullptr);
        opened->RemoveVariable("_loc");
        index.Add(opened);
    }

    // What a sync brings when the other computer saved a new version: the opened one goes, a
    // new id of the same history comes, in `folder`.
    std::shared_ptr<CloudEntry> newVersionElsewhere(const std::shared_ptr<CloudEntry>& folder)
    {
        auto* file = static_cast<CloudFileEntry*>(byId(index, opened->GetId()).get());
        std::shared_ptr<CloudEntry> newer = file->Modify(folderOf(folder), nullptr, 12, "bbbb", nullptr, nullptr);
        newer->RemoveVariable("_loc");
        index.Remove(byId(index, opened->GetId()));
        index.Add(newer);
        return newer;
    }

    std::shared_ptr<CloudEntry> bin() const { return byId(index, CLOUD_ID_RECYCLE_BIN); }

    CloudIndex index;
    std::shared_ptr<CloudEntry> threeD;
    std::shared_ptr<CloudEntry> gifts;
    std::shared_ptr<CloudEntry> opened;
};

TEST(AppLibraryDesignPlace, FollowsWhatAnotherComputerDidToTheOpenedDesign)
{
    struct Case {
        const char* what;
        // Changes the library as a sync from the other computer would; returns the entry the
        // design should be found as (null: none), and names the folder it should be in.
        std::function<std::shared_ptr<CloudEntry>(Library&, std::shared_ptr<CloudEntry>&)> change;
        Standing standing;
        const char* name;
    };
    const Case cases[] = {
        { "nothing", [](Library& l, std::shared_ptr<CloudEntry>& folder) { folder = l.threeD; return l.opened; },
          Standing::Unchanged, "Coaster.y3d" },
        { "moved into another folder",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Move(l.opened, folderOf(l.gifts), l.opened->GetName().c_str());
              folder = l.gifts;
              return byId(l.index, l.opened->GetId());
          },
          Standing::Unchanged, "Coaster.y3d" },
        { "renamed",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Move(l.opened, folderOf(l.threeD), "Tea coaster.y3d");
              folder = l.threeD;
              return byId(l.index, l.opened->GetId());
          },
          Standing::Unchanged, "Tea coaster.y3d" },
        { "saved anew",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              folder = l.threeD;
              return l.newVersionElsewhere(l.threeD);
          },
          Standing::ChangedElsewhere, "Coaster.y3d" },
        { "moved, then saved anew",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              folder = l.gifts;
              return l.newVersionElsewhere(l.gifts);
          },
          Standing::ChangedElsewhere, "Coaster.y3d" },
        { "deleted",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Remove(l.opened);
              folder = nullptr;
              return std::shared_ptr<CloudEntry>();
          },
          Standing::Gone, nullptr },
        { "saved anew, the newer version hidden (it is being replaced in turn)",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              std::shared_ptr<CloudEntry> newer = l.newVersionElsewhere(l.threeD);
              l.index.MarkAsLocallyRemoved(newer);
              folder = nullptr;
              return std::shared_ptr<CloudEntry>();
          },
          Standing::Gone, nullptr },
        // Not a version of it, but a save of it under its name would hide that design or take
        // another name: the design the library now shows there is one to ask about.
        { "deleted, and another design of the same name came in its folder",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Remove(l.opened);
              auto other = folderOf(l.threeD)->CreateUserFileChildEntry("Coaster.y3d", 5, "laptop", "cccc", nullptr);
              l.index.Add(other);
              folder = l.threeD;
              return std::shared_ptr<CloudEntry>(other);
          },
          Standing::ChangedElsewhere, "Coaster.y3d" },
        { "deleted, and a design of the same name came in another folder",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Remove(l.opened);
              l.index.Add(folderOf(l.gifts)->CreateUserFileChildEntry("Coaster.y3d", 5, "laptop", "cccc", nullptr));
              folder = nullptr;
              return std::shared_ptr<CloudEntry>();
          },
          Standing::Gone, nullptr },
        { "put in the recycle bin",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Move(l.opened, folderOf(l.bin()), l.opened->GetName().c_str());
              folder = nullptr;
              return std::shared_ptr<CloudEntry>();
          },
          Standing::Gone, nullptr },
        // Another computer's "Replace": its own design takes the name and folder, with a history
        // of its own, and the opened version waits in the recycle bin.
        { "replaced: put in the recycle bin, another design in its place",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Move(l.opened, folderOf(l.bin()), l.opened->GetName().c_str());
              auto other = folderOf(l.threeD)->CreateUserFileChildEntry("Coaster.y3d", 5, "laptop", "cccc", nullptr);
              l.index.Add(other);
              folder = l.threeD;
              return std::shared_ptr<CloudEntry>(other);
          },
          Standing::ChangedElsewhere, "Coaster.y3d" },
        { "replaced, then the bin emptied",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              l.index.Move(l.opened, folderOf(l.bin()), l.opened->GetName().c_str());
              auto other = folderOf(l.threeD)->CreateUserFileChildEntry("Coaster.y3d", 5, "laptop", "cccc", nullptr);
              l.index.Add(other);
              l.index.Remove(byId(l.index, l.opened->GetId()));
              folder = l.threeD;
              return std::shared_ptr<CloudEntry>(other);
          },
          Standing::ChangedElsewhere, "Coaster.y3d" },
        { "saved anew, then that version put in the recycle bin: the bin holds no current version",
          [](Library& l, std::shared_ptr<CloudEntry>& folder) {
              std::shared_ptr<CloudEntry> newer = l.newVersionElsewhere(l.threeD);
              l.index.Move(newer, folderOf(l.bin()), newer->GetName().c_str());
              folder = nullptr;
              return std::shared_ptr<CloudEntry>();
          },
          Standing::Gone, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        std::shared_ptr<CloudEntry> folder;
        const std::shared_ptr<CloudEntry> expected = c.change(library, folder);
        const LibraryDesignPlace place = findLibraryDesign(library.index, library.opened);
        EXPECT_EQ(place.standing, c.standing);
        EXPECT_EQ(place.entry, expected);
        EXPECT_EQ(place.folder, folder);
        if (c.name) {
            ASSERT_NE(place.entry, nullptr);
            EXPECT_EQ(place.entry->GetName(), c.name);
        }
    }
}

// A design opened from the recycle bin lies there as a matter of course: it is still the current
// one, and a file of its name in the bin took no place of it.
TEST(AppLibraryDesignPlace, ADesignOpenedFromTheRecycleBinIsCurrentThere)
{
    Library library;
    library.index.Move(library.opened, folderOf(library.bin()), library.opened->GetName().c_str());
    const std::shared_ptr<CloudEntry> inBin = byId(library.index, library.opened->GetId());
    LibraryDesignPlace place = findLibraryDesign(library.index, inBin);
    EXPECT_EQ(place.standing, Standing::Unchanged);
    EXPECT_EQ(place.entry, inBin);
    EXPECT_EQ(place.folder, library.bin());

    library.index.Remove(inBin);
    library.index.Add(folderOf(library.bin())->CreateUserFileChildEntry("Coaster.y3d", 5, "laptop", "cccc", nullptr));
    place = findLibraryDesign(library.index, inBin);
    EXPECT_EQ(place.standing, Standing::Gone);
}

TEST(AppLibraryDesignPlace, TheParentOfAnEntryIsTheFolderItLiesInNow)
{
    Library library;
    EXPECT_EQ(libraryParentOf(library.index, *library.opened), library.threeD);
    EXPECT_EQ(libraryParentOf(library.index, *library.gifts), byId(library.index, CLOUD_ID_LIBRARY));
    EXPECT_EQ(libraryParentOf(library.index, *byId(library.index, CLOUD_ID_LIBRARY)), library.index.GetRoot());
    // A folder that is not in the index is no parent.
    auto stray = folderOf(library.gifts)->CreateFolderChildEntry("Stray");
    auto inStray = folderOf(stray)->CreateUserFileChildEntry("Lost.y3d", 1, "desk-pc", "dddd", nullptr);
    EXPECT_EQ(libraryParentOf(library.index, *inStray), nullptr);
}

TEST(AppLibraryDesignPlace, TheCopyIsNamedAfterThisComputerAndTheTime)
{
    std::tm when {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 4;
    when.tm_hour = 7;
    when.tm_min = 5;
    const struct {
        const char* name;
        const char* pattern;
        const char* copy;
    } cases[] = {
        { "Coaster.y3d", "%1 (%2 %3)", "Coaster (desk-pc 2026-12-04 07.05).y3d" },
        { "Bracelet box.v2.y3d", "%1 (%2 %3)", "Bracelet box.v2 (desk-pc 2026-12-04 07.05).y3d" },
        { "Coaster", "%1 (%2 %3)", "Coaster (desk-pc 2026-12-04 07.05)" },
        { ".y3d", "%1 (%2 %3)", ".y3d (desk-pc 2026-12-04 07.05)" },
        // A language may put the parts in another order; a stray "%" stays as it is.
        { "Coaster.y3d", "%3 %2: %1 100%", "2026-12-04 07.05 desk-pc: Coaster 100%.y3d" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(libraryCopyName(c.name, c.pattern, "desk-pc", when), c.copy);
    }
}

}  // namespace
