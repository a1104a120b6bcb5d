// A version saved on this computer while its upload waited, over a version that another computer
// replaced meanwhile: once a sync brings the other computer's version, this one is held. It is
// not uploaded into the library as a second design of that name; the user's answer decides
// (Replace, Keep both, or taking it back). Against the loopback stand-in, whose uploads are real.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudDiff.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/ICloudMan.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/TaskHelpers.h"
#include "tests/support/TempDir.h"

namespace {

using HeldClock = std::chrono::steady_clock;

class HeldSavesCloudMan : public ICloudMan {
public:
    Thumbnail* CreateThumbnail() override { return new cloudtest::ImageThumbnail; }
    void OnLibrarySetNotSaved(CloudLibrary&) override { ++notSaved; }
    int notSaved { 0 };
};

// What another computer did to the version this computer's save replaces, as a sync brings it.
enum class ElsewhereChange {
    SavedANewVersion,     // a version continuing its history took its place; it went
    BinnedAndNameTaken,   // it went to the recycle bin and another design of its name took its place
    DeletedAndNameTaken,  // it went for good and another design of its name took its place
    DeletedOnly,          // it went, nothing in its place
    BinnedOnly,           // it went to the recycle bin, nothing in its place
    // It went to the recycle bin; beside it stands a design of another name that carries the
    // same history id, as a copy kept by an earlier version of this program did.
    BinnedBesideItsHistory,
    Renamed,              // it is still there, under another name
};

class CloudHeldSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        standin = std::make_unique<cloudtest::Standin>();
        ASSERT_TRUE(standin->ready());
        cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), cloudMan);
        standin->serve(*cloud);
        library = cloud->AddLibrary("held@example.com", 0);
        folder = library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_3D));
        ASSERT_TRUE(folder);
        thumbnail = cloudtest::pngBytes(16, 12);
    }
    void TearDown() override
    {
        library.reset();
        cloud.reset();
    }

    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto limit = HeldClock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (HeldClock::now() > limit)
                return false;
            cloud->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::shared_ptr<CloudEntry> find(const std::string& id) const
    {
        return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
    }
    CloudFolderEntry* folderEntry() const { return static_cast<CloudFolderEntry*>(folder.get()); }
    std::shared_ptr<CloudEntry> binEntry() const
    {
        return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_RECYCLE_BIN));
    }
    bool inBin(const CloudEntry& entry) const
    {
        return entry.IsDescendantOf(static_cast<CloudFolderEntry*>(binEntry().get()));
    }
    // A design the service holds, as a sync left it here: uploaded, with nothing local.
    std::shared_ptr<CloudEntry> serviceFile(const char* name)
    {
        std::shared_ptr<CloudEntry> file = folderEntry()->CreateUserFileChildEntry(name, 3, "desk", "abcd", nullptr);
        file->RemoveVariable("_loc");
        return file;
    }
    // This computer's save of a new version of `opened`, as Ctrl+S on its tab makes it.
    std::shared_ptr<CloudEntry> saveOver(std::shared_ptr<CloudEntry> opened, const std::string& bytes)
    {
        if (!library->SaveUserFile(folder, opened->GetName().c_str(), bytes.data(), static_cast<int>(bytes.size()), {},
                                   thumbnail.data(), static_cast<int>(thumbnail.size()), {}, opened, true))
            return nullptr;
        return opened;
    }
    // The other computer's change, as the service hands it to this computer's sync.
    CloudDiff changeElsewhere(ElsewhereChange change, const std::shared_ptr<CloudEntry>& base)
    {
        CloudDiff diff;
        auto* file = dynamic_cast<CloudFileEntry*>(base.get());
        switch (change) {
        case ElsewhereChange::SavedANewVersion: {
            std::shared_ptr<CloudEntry> newer = file->Modify(folderEntry(), nullptr, 5, "ef01", nullptr, nullptr);
            newer->RemoveVariable("_loc");
            diff.additions.push_back(newer);
            diff.deletions.push_back(base);
            break;
        }
        case ElsewhereChange::BinnedAndNameTaken: {
            CloudIndex scratch;
            scratch.AddSpecialFolders();
            std::shared_ptr<CloudEntry> copy(file->Clone(false));
            scratch.Add(copy);
            auto* bin = dynamic_cast<CloudFolderEntry*>(
                scratch.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_RECYCLE_BIN)).get());
            scratch.Move(copy, bin, copy->GetName().c_str());
            diff.moves.push_back(scratch.FindEntryById(copy));
            diff.additions.push_back(serviceFile(base->GetName().c_str()));
            break;
        }
        case ElsewhereChange::DeletedAndNameTaken:
            diff.deletions.push_back(base);
            diff.additions.push_back(serviceFile(base->GetName().c_str()));
            break;
        case ElsewhereChange::DeletedOnly:
            diff.deletions.push_back(base);
            break;
        case ElsewhereChange::BinnedOnly:
        case ElsewhereChange::BinnedBesideItsHistory: {
            CloudIndex scratch;
            scratch.AddSpecialFolders();
            std::shared_ptr<CloudEntry> copy(file->Clone(false));
            scratch.Add(copy);
            auto* bin = dynamic_cast<CloudFolderEntry*>(
                scratch.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_RECYCLE_BIN)).get());
            scratch.Move(copy, bin, copy->GetName().c_str());
            diff.moves.push_back(scratch.FindEntryById(copy));
            if (change == ElsewhereChange::BinnedBesideItsHistory) {
                std::shared_ptr<CloudEntry> sibling = serviceFile("coaster beside.y3d");
                sibling->SetVariable("original_id", base->GetVariable("original_id"));
                diff.additions.push_back(sibling);
            }
            break;
        }
        case ElsewhereChange::Renamed: {
            CloudIndex scratch;
            scratch.AddSpecialFolders();
            std::shared_ptr<CloudEntry> copy(file->Clone(false));
            scratch.Add(copy);
            scratch.Move(copy, folderEntry(), "renamed there.y3d");
            diff.moves.push_back(scratch.FindEntryById(copy));
            break;
        }
        }
        return diff;
    }
    // A library with one design from the service, this computer's save over it made while the
    // upload could not finish, and the other computer's change synced in before the uploads'
    // results are taken. `atSync` is the index as agreed with the service, synced likewise.
    struct Setup {
        std::shared_ptr<CloudEntry> base;
        std::shared_ptr<CloudEntry> saved;
        CloudIndex atSync;
    };
    bool prepare(ElsewhereChange change, Setup& setup)
    {
        setup.base = serviceFile("coaster.y3d");
        if (!library->index.Add(setup.base))
            return false;
        setup.atSync = CloudIndex(library->index);
        setup.saved = saveOver(setup.base, "mine, made offline");
        if (!setup.saved)
            return false;
        // The uploads run on the queue's workers; their results reach the library only in the
        // main loop's turns, after the sync applied here.
        CloudDiff remote = changeElsewhere(change, setup.base);
        library->index.ApplyDiff(remote);
        setup.atSync.ApplyDiff(remote);
        return true;
    }
    bool uploadsEnded(const std::string& id)
    {
        return pumpUntil([&] {
            std::shared_ptr<CloudEntry> now = find(id);
            return !now || (!now->HasFlag(DataUploading) && !now->HasFlag(ThumbnailUploading));
        });
    }
    template <class Entries>
    static bool lists(const Entries& entries, const std::string& id)
    {
        for (const auto& entry : entries)
            if (entry->GetId() == id)
                return true;
        return false;
    }
    // The live designs of the folder named `name`, as the library lists them.
    size_t namedInFolder(const std::string& name)
    {
        size_t n = 0;
        for (const auto& entry : library->index.GetChildrenOf(folder, false))
            n += entry->GetName() == name ? 1 : 0;
        return n;
    }

    t3dtest::TempDir shared;
    HeldSavesCloudMan cloudMan;
    std::unique_ptr<cloudtest::Standin> standin;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<CloudLibrary> library;
    std::shared_ptr<CloudEntry> folder;
    std::string thumbnail;
};

TEST_F(CloudHeldSaves, aSaveWhoseReplacedVersionWasReplacedElsewhereIsHeldNotAdded)
{
    using Cause = CloudLibrary::HeldSaveCause;
    const struct {
        const char* name;
        ElsewhereChange change;
        bool held;
        Cause cause;
    } cases[] = {
        { "a new version saved elsewhere", ElsewhereChange::SavedANewVersion, true, Cause::SavedElsewhere },
        { "binned elsewhere, its name taken", ElsewhereChange::BinnedAndNameTaken, true, Cause::BinnedElsewhere },
        { "deleted elsewhere, its name taken", ElsewhereChange::DeletedAndNameTaken, true, Cause::DeletedElsewhere },
        { "deleted elsewhere, nothing in its place", ElsewhereChange::DeletedOnly, false, Cause::None },
        { "binned elsewhere, nothing in its place", ElsewhereChange::BinnedOnly, false, Cause::None },
        { "binned elsewhere beside a design of its history", ElsewhereChange::BinnedBesideItsHistory, false, Cause::None },
        { "renamed elsewhere", ElsewhereChange::Renamed, false, Cause::None },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Setup setup;
        ASSERT_TRUE(prepare(c.change, setup));
        const std::string id = setup.saved->GetId();
        const std::string baseId = setup.base->GetId();
        ASSERT_TRUE(uploadsEnded(id));
        std::shared_ptr<CloudEntry> saved = find(id);
        ASSERT_TRUE(saved);
        const CloudDiff sent = CloudIndex::ComputeDiff(setup.atSync, library->index);
        Cause cause = Cause::None;
        EXPECT_EQ(library->OtherVersionOfHeldSave(*saved, &cause) != nullptr, c.held);
        EXPECT_EQ(cause, c.cause);
        // A version binned elsewhere stays in the bin, shown there, whatever becomes of the save:
        // nothing the person did not name goes for good.
        if (c.change == ElsewhereChange::BinnedAndNameTaken || c.change == ElsewhereChange::BinnedOnly
            || c.change == ElsewhereChange::BinnedBesideItsHistory) {
            std::shared_ptr<CloudEntry> base = find(baseId);
            ASSERT_TRUE(base);
            EXPECT_TRUE(inBin(*base));
            EXPECT_FALSE(lists(sent.deletions, baseId));
            if (!c.held) {
                EXPECT_FALSE(base->HasFlag(LocallyRemoved));
            }
        }
        if (c.change == ElsewhereChange::BinnedBesideItsHistory) {
            // The design beside it is not touched.
            size_t live = 0;
            for (const auto& entry : library->index.GetChildrenOf(folder, false))
                live += entry->GetName() == "coaster beside.y3d" ? 1 : 0;
            EXPECT_EQ(live, 1u);
        }
        if (c.held) {
            // Held: still this computer's alone, not among the changes a sync sends.
            EXPECT_TRUE(saved->HasVariable("_loc"));
            EXPECT_TRUE(library->OtherVersionOfHeldSave(*saved));
            EXPECT_TRUE(lists(library->HeldSaves(), id));
            EXPECT_FALSE(lists(sent.additions, id));
            // Retried uploads leave it alone, and a new version of it saved here is held too.
            library->UploadLocalFilesInternal();
            EXPECT_FALSE(find(id)->HasFlag(DataUploading));
            std::shared_ptr<CloudEntry> again = saveOver(saved, "mine, changed again");
            ASSERT_TRUE(again);
            EXPECT_TRUE(library->OtherVersionOfHeldSave(*again));
            ASSERT_TRUE(uploadsEnded(again->GetId()));
            EXPECT_TRUE(find(again->GetId())->HasVariable("_loc"));
            ASSERT_TRUE(library->ResolveHeldSave(find(again->GetId()), CloudLibrary::HeldSaveAnswer::Withdraw));
        } else {
            // Nothing of another computer's stands in its place: it goes as any save does.
            EXPECT_FALSE(saved->HasVariable("_loc"));
            EXPECT_FALSE(library->OtherVersionOfHeldSave(*saved));
            EXPECT_TRUE(lists(sent.additions, id));
            library->index.Remove(saved);
        }
        EXPECT_TRUE(library->HeldSaves().empty());
        // The next case starts from a folder without designs.
        for (const auto& entry : library->index.GetChildrenOf(folder, false))
            library->index.Remove(entry);
        for (const auto& entry : library->index.GetChildrenOf(binEntry(), false))
            library->index.Remove(entry);
    }
}

TEST_F(CloudHeldSaves, eachAnswerDoesWhatItSays)
{
    const struct {
        const char* name;
        CloudLibrary::HeldSaveAnswer answer;
    } cases[] = {
        { "replace", CloudLibrary::HeldSaveAnswer::Replace },
        { "keep both", CloudLibrary::HeldSaveAnswer::KeepBoth },
        { "withdraw", CloudLibrary::HeldSaveAnswer::Withdraw },
    };
    const std::string copyName = "coaster (desk 2026-12-14 22.40).y3d";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Setup setup;
        ASSERT_TRUE(prepare(ElsewhereChange::SavedANewVersion, setup));
        const std::string id = setup.saved->GetId();
        ASSERT_TRUE(uploadsEnded(id));
        std::shared_ptr<CloudEntry> other = library->OtherVersionOfHeldSave(*find(id));
        ASSERT_TRUE(other);
        const std::string localCopy = library->GetUserFilePath(find(id).get()).str('/');
        // Neither an entry that is not held nor a copy name already taken is accepted.
        EXPECT_FALSE(library->ResolveHeldSave(other, c.answer, copyName));
        EXPECT_FALSE(library->ResolveHeldSave(find(id), CloudLibrary::HeldSaveAnswer::KeepBoth, "coaster.y3d"));

        ASSERT_TRUE(library->ResolveHeldSave(find(id), c.answer, copyName));
        EXPECT_TRUE(library->HeldSaves().empty());
        if (c.answer == CloudLibrary::HeldSaveAnswer::Withdraw) {
            // Taken back, with its local copy: the library keeps the other computer's version.
            EXPECT_FALSE(find(id));
            EXPECT_FALSE(cloudtest::exists(localCopy));
            EXPECT_EQ(namedInFolder("coaster.y3d"), 1u);
            EXPECT_EQ(library->pendingUploads, 0);
        } else {
            // Let go: uploaded, then sent as a design of its own.
            ASSERT_TRUE(pumpUntil([&] { return find(id) && !find(id)->HasVariable("_loc"); }));
            const CloudDiff sent = CloudIndex::ComputeDiff(setup.atSync, library->index);
            EXPECT_TRUE(lists(sent.additions, id));
            EXPECT_FALSE(find(id)->HasVariable("_rep"));
            if (c.answer == CloudLibrary::HeldSaveAnswer::Replace) {
                EXPECT_EQ(find(id)->GetName(), "coaster.y3d");
                EXPECT_TRUE(inBin(*find(other->GetId())));
                EXPECT_TRUE(lists(sent.moves, other->GetId()));
                EXPECT_EQ(namedInFolder("coaster.y3d"), 1u);
            } else {
                EXPECT_EQ(find(id)->GetName(), copyName);
                EXPECT_FALSE(inBin(*find(other->GetId())));
                // The copy starts its own history, as a copy kept online does.
                EXPECT_FALSE(find(id)->GetVariable("original_id").empty());
                EXPECT_NE(find(id)->GetVariable("original_id"), other->GetVariable("original_id"));
                EXPECT_EQ(namedInFolder("coaster.y3d"), 1u);
                EXPECT_EQ(namedInFolder(copyName), 1u);
            }
        }
        for (const auto& entry : library->index.GetChildrenOf(folder, false))
            library->index.Remove(entry);
        for (const auto& entry : library->index.GetChildrenOf(binEntry(), false))
            library->index.Remove(entry);
    }
}

TEST_F(CloudHeldSaves, onlyTheSavesMadeHereAreLookedAtAndTheyOutlastARestart)
{
    // A library of designs from the service, none saved here: what a sync does about held and
    // waiting saves goes through no entry.
    for (int n = 0; n < 300; ++n)
        ASSERT_TRUE(library->index.Add(serviceFile(("design " + std::to_string(n) + ".y3d").c_str())));
    library->heldSaveLooks = 0;
    EXPECT_TRUE(library->HeldSaves().empty());
    library->ReleaseUploadedSaves();
    library->UploadLocalFilesInternal();
    EXPECT_EQ(library->heldSaveLooks, 0u);

    // One held save: it is what is looked at, and it is still held after a restart.
    Setup setup;
    ASSERT_TRUE(prepare(ElsewhereChange::BinnedAndNameTaken, setup));
    const std::string id = setup.saved->GetId();
    ASSERT_TRUE(uploadsEnded(id));
    EXPECT_EQ(library->LocalSaveIds(), std::set<std::string> { id });
    library->heldSaveLooks = 0;
    ASSERT_EQ(library->HeldSaves().size(), 1u);
    // The save and the few entries of its folder, never the whole library.
    EXPECT_GT(library->heldSaveLooks, 0u);
    EXPECT_LT(library->heldSaveLooks, 20u);
    ASSERT_TRUE(library->Save(true));

    library.reset();
    cloud.reset();
    cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), cloudMan);
    standin->serve(*cloud);
    library = cloud->AddLibrary("held@example.com", 0);
    library->FinishLoad();
    ASSERT_EQ(library->HeldSaves().size(), 1u);
    EXPECT_EQ(library->HeldSaves().front()->GetId(), id);
}

TEST_F(CloudHeldSaves, anAnswerTheSetCannotTakeChangesNothingAndIsToldWithATimedRetry)
{
    Setup setup;
    ASSERT_TRUE(prepare(ElsewhereChange::SavedANewVersion, setup));
    const std::string id = setup.saved->GetId();
    ASSERT_TRUE(uploadsEnded(id));
    std::shared_ptr<CloudEntry> other = library->OtherVersionOfHeldSave(*find(id));
    ASSERT_TRUE(other);
    ASSERT_TRUE(library->Save(true));
    const std::string state = library->SavedFilePath("state").str('/');
    ASSERT_EQ(::chmod(state.c_str(), 0400), 0);
    EXPECT_FALSE(library->ResolveHeldSave(find(id), CloudLibrary::HeldSaveAnswer::Replace));
    EXPECT_TRUE(library->OtherVersionOfHeldSave(*find(id)));
    EXPECT_FALSE(inBin(*find(other->GetId())));
    library->NoteAnswerNotSaved();
    EXPECT_EQ(cloudMan.notSaved, 1);
    EXPECT_EQ(library->lastResult, CloudLibrary::kResultNotSaved);
    EXPECT_TRUE(library->retryArmed && library->retryForSave);

    // Once the set may be written, the answer is carried out.
    ASSERT_EQ(::chmod(state.c_str(), 0600), 0);
    ASSERT_TRUE(library->ResolveHeldSave(find(id), CloudLibrary::HeldSaveAnswer::Replace));
    EXPECT_TRUE(inBin(*find(other->GetId())));
    EXPECT_TRUE(library->HeldSaves().empty());
}

}  // namespace
