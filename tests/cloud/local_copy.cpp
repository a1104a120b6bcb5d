// Removing this computer's copy of a library after a sign-out: what goes, what another account
// here still needs, and the designs that exist only here, which keep everything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "tests/support/TempDir.h"

namespace {

using Entry = std::shared_ptr<CloudEntry>;
namespace fs = std::filesystem;

// Pads the number on the left with ones to 32 characters, so fileId(7) is thirty-one ones and a 7.
// Keep to single digits: 1 and 11 would both give thirty-two ones, and two designs would share an
// id.
std::string fileId(int n)
{
    const std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), '1') + digits;
}

// Makes the missing parent folders first, since an ofstream creates none. The stream is a
// temporary, so the file is closed and its bytes are written when this returns.
void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "bytes";
}

bool localCopyExists(const std::string& path)
{
    // symlink_status does not follow a link, so a dangling link left behind still counts as a
    // remaining copy.
    return fs::exists(fs::symlink_status(path));
}

// One signed-in library in a temporary home. The folder and the manager are declared before the
// cloud that is built from them, so they also outlive it.
class CloudLocalCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = cloud.AddLibrary("ada@example.org", 1);
        ASSERT_TRUE(library);
        // The empty entry serves only as a key carrying the id to look for; the index returns its
        // own entry.
        home = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
        ASSERT_TRUE(home);
        // An account that never signed in is left out of "ident", and the first test needs to find
        // it there before the removal.
        library->SetSignedInOnce();
    }
    // A design of the library whose copy and thumbnail lie in the shared caches.
    Entry addCached(CloudLibrary& owner, int n, const char* name)
    {
        Entry e(CloudEntry::CreateEntry(home.get(), fileId(n).c_str(), name));
        EXPECT_TRUE(owner.index.Add(e));
        // Both paths are asked of the cloud, not of the library, so two accounts listing the same
        // id share these files.
        touch(cloud.GetFilePath(e.get()).str('/'));
        touch(cloud.GetThumbPath(e.get()).str('/'));
        return e;
    }
    // True while either file remains: a false result proves both gone, a true one does not prove
    // both kept.
    bool cached(const Entry& e) const
    {
        return localCopyExists(cloud.GetFilePath(e.get()).str('/')) || localCopyExists(cloud.GetThumbPath(e.get()).str('/'));
    }
    std::string folder() const { return library->GetFolder().str('/'); }
    std::string kit() const { return (cloud.GetKitsFolder() / "kit-1" / "part.stl").str('/'); }
    std::string fontPack() const { return (cloud.GetFontsFolder() / "pack.ttf").str('/'); }

    t3dtest::TempDir shared;
    ICloudMan man;
    Cloud cloud { filesystem::path(shared.path()), man };
    std::shared_ptr<CloudLibrary> library;
    Entry home;
};

TEST_F(CloudLocalCopy, theOnlyAccountsCopyGoesWholeAndTheLibraryStartsOver)
{
    const Entry lid = addCached(*library, 1, "Lid.stl");
    ASSERT_TRUE(library->Save(false));
    touch(kit());
    touch(fontPack());
    // Nothing in the index names this file, so only clearing the folder itself removes it.
    touch(folder() + "/thumbs/left-over.png");
    // A replaced version's thumbnail and copy, no longer listed, and the fonts' record.
    const std::string replacedThumb = (cloud.GetCloudFolder() / "thumbs" / fileId(7)).str('/');
    const std::string replacedCopy = (cloud.GetCloudFolder() / "cache" / fileId(7)).str('/');
    const std::string fontsList = (cloud.GetCloudFolder() / "fontslist").str('/');
    touch(replacedThumb);
    touch(replacedCopy);
    touch(fontsList);
    // Any value but zero would do: it makes the reset to zero below visible.
    library->lastSyncTime = 1700000000;
    ASSERT_TRUE(cloud.Save(false));
    const std::string ident = (cloud.GetCloudFolder() / "ident").str('/');
    const std::string device = cloud.GetDeviceHash();
    // Shows that the account was written, so that its absence after the removal means something.
    ASSERT_NE(t3dtest::TempDir::read(ident).find("ada@example.org"), std::string::npos);

    EXPECT_EQ(library->RemoveLocalCopy(), CloudLibrary::LocalCopyRemoval::Removed);
    EXPECT_FALSE(cached(lid));
    EXPECT_FALSE(localCopyExists(kit()));
    EXPECT_FALSE(localCopyExists(fontPack()));
    EXPECT_FALSE(localCopyExists(folder() + "/thumbs/left-over.png"));
    EXPECT_FALSE(localCopyExists(replacedThumb));
    EXPECT_FALSE(localCopyExists(replacedCopy));
    EXPECT_FALSE(localCopyExists(fontsList));
    EXPECT_FALSE(localCopyExists(library->SavedFilePath("index").str('/')));
    EXPECT_FALSE(localCopyExists(library->SavedFilePath("state").str('/')));
    // The account's folder goes whole, and the identity file keeps only this device's own id
    // (the service counts a device by it across sign-ins), not the account.
    EXPECT_FALSE(localCopyExists(folder()));
    EXPECT_EQ(t3dtest::TempDir::read(ident), device + "\n");
    // The library as one never synchronised here.
    EXPECT_FALSE(library->index.FindEntryById(lid));
    EXPECT_EQ(library->lastSyncTime, 0u);
    EXPECT_FALSE(library->IsSignedInOnce());
    // A later sign-in's save makes the folder again, closed to others, and stores a design.
    EXPECT_TRUE(library->Save(false));
    // The comparison is exact: a single permission bit for the group or for others fails it.
    EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
    std::shared_ptr<CloudEntry> stored;
    const std::string bytes = "solid box";
    // Looked up again, because the removal started the index over and the fixture's home was taken
    // from the earlier one.
    const Entry libraryHome = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY));
    ASSERT_TRUE(library->SaveUserFile(libraryHome, "Box.stl", bytes.data(), int(bytes.size()), filesystem::path(),
                                      nullptr, 0, filesystem::path(), stored, false));
    EXPECT_EQ(t3dtest::TempDir::read(library->GetUserFilePath(stored.get()).str('/')), bytes);
}

TEST_F(CloudLocalCopy, whatAnotherAccountHereListsStays)
{
    const Entry lid = addCached(*library, 1, "Lid.stl");
    const Entry box = addCached(*library, 2, "Box.stl");
    auto other = cloud.AddLibrary("bob@example.org", 1);
    ASSERT_TRUE(other);
    // A separate entry object with the same id as the box, so the removal has to match designs by
    // id across accounts.
    Entry alsoListed(CloudEntry::CreateEntry(home.get(), fileId(2).c_str(), "Box.stl"));
    ASSERT_TRUE(other->index.Add(alsoListed));
    touch(kit());
    touch(fontPack());
    const std::string orphanThumb = (cloud.GetCloudFolder() / "thumbs" / fileId(8)).str('/');
    touch(orphanThumb);
    const std::string fontsList = (cloud.GetCloudFolder() / "fontslist").str('/');
    touch(fontsList);

    EXPECT_EQ(library->RemoveLocalCopy(), CloudLibrary::LocalCopyRemoval::Removed);
    EXPECT_FALSE(cached(lid));
    EXPECT_FALSE(localCopyExists(orphanThumb)) << "listed by nobody";
    EXPECT_TRUE(localCopyExists(fontsList)) << "the other account's fonts stay";
    // The copy and the thumbnail are checked apart, since cached() is satisfied by one of them.
    EXPECT_TRUE(localCopyExists(cloud.GetFilePath(box.get()).str('/')));
    EXPECT_TRUE(localCopyExists(cloud.GetThumbPath(box.get()).str('/')));
    EXPECT_TRUE(localCopyExists(kit()));
    EXPECT_TRUE(localCopyExists(fontPack()));
}

// A design saved here and not uploaded yet localCopyExists nowhere else: nothing is removed.
TEST_F(CloudLocalCopy, aDesignNotUploadedYetKeepsEverything)
{
    const Entry lid = addCached(*library, 1, "Lid.stl");
    Entry waiting(CloudEntry::CreateEntry(home.get(), fileId(3).c_str(), "Unsent.stl"));
    // This variable marks the design as not uploaded; the lid, made without it, would not hold the
    // removal back.
    waiting->SetVariable("_loc", "1");
    ASSERT_TRUE(library->index.Add(waiting));
    // Writes the index file whose survival is checked below.
    ASSERT_TRUE(library->Save(false));
    touch(fontPack());

    EXPECT_EQ(library->RemoveLocalCopy(), CloudLibrary::LocalCopyRemoval::KeptForUploads);
    // The lid is not itself waiting for an upload, yet it stays too: one waiting design stops the
    // whole removal, not just its own part.
    EXPECT_TRUE(cached(lid));
    EXPECT_TRUE(localCopyExists(fontPack()));
    EXPECT_TRUE(localCopyExists(library->SavedFilePath("index").str('/')));
    EXPECT_TRUE(library->index.FindEntryById(waiting));
}

}  // namespace
