// A sync's changes applied and saved a part per main-loop turn end exactly as applying them in one
// step does, and the set saved from the parts is whole even when the user goes on working.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

using t3dtest::TempDir;

constexpr const char* kSyncApplyEmail = "ada@example.org";

class SyncApplyQuietCloudMan : public ICloudMan {};

// The start of every case: folders with files and a folder inside one, a file of this device not
// uploaded yet. Fixed ids, so that two libraries hold the very same lines.
struct Start {
    Start()
    {
        index.AddSpecialFolders();
        auto* top = folder(CLOUD_ID_LIBRARY);
        boxes = add(top, "111111111111111111111111111111", "Boxes");
        gears = add(top, "222222222222222222222222222222", "Gears");
        lids = add(folder(boxes), "333333333333333333333333333333", "Lids");
        a = add(folder(boxes), "10000000000000000000000000000001", "a.y3d");
        b = add(folder(boxes), "10000000000000000000000000000002", "b.y3d");
        c = add(folder(lids), "10000000000000000000000000000003", "c.y3d");
        d = add(top, "10000000000000000000000000000004", "d.y3d");
        atSync.InitWithNonLocalEntries(index);
        std::shared_ptr<CloudEntry> unsent(CloudEntry::CreateEntry(folder(gears), "10000000000000000000000000000005", "e.y3d"));
        unsent->SetVariable("_loc", "3");
        index.Add(unsent);
    }
    CloudFolderEntry* folder(const std::string& id) const
    {
        return static_cast<CloudFolderEntry*>(index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str())).get());
    }
    std::string add(CloudFolderEntry* parent, const char* id, const char* name)
    {
        std::shared_ptr<CloudEntry> e(CloudEntry::CreateEntry(parent, id, name));
        index.Add(e);
        return id;
    }
    // The line of an entry placed elsewhere and/or renamed, as another device would send it.
    std::string moved(const std::string& id, const std::string& destination, const char* name) const
    {
        auto e = index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
        return e->Move(folder(destination), name)->GetData();
    }
    std::string line(const std::string& id) const { return index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()))->GetData(); }
    std::string fresh(const std::string& parent, const char* id, const char* name) const
    {
        return std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(folder(parent), id, name))->GetData();
    }

    CloudIndex index;
    CloudIndex atSync;
    std::string boxes, gears, lids, a, b, c, d;
};

// Index lines as diff lists.
std::list<std::shared_ptr<CloudEntry>> entries(const std::vector<std::string>& lines)
{
    std::list<std::shared_ptr<CloudEntry>> out;
    for (const std::string& line : lines) {
        out.push_back(CloudEntry::Deserialize(line));
        EXPECT_TRUE(out.back()) << line;
    }
    return out;
}

struct Case {
    const char* what;
    bool first;
    std::vector<std::string> additions, deletions, moves;
    // What this device changed since the last sync: sent as its diff, in the working index.
    std::function<void(const Start&, CloudIndex&)> local;
};

// A library over the start, signed in once, with the case's diffs as a sync reply leaves them.
std::shared_ptr<CloudLibrary> prepared(Cloud& root, const Start& start, const Case& c)
{
    auto library = root.AddLibrary(kSyncApplyEmail, 0);
    EXPECT_TRUE(library);
    std::istringstream indexText(CloudIndex(start.index).ToString(false));
    std::istringstream atSyncText(CloudIndex(start.atSync).ToString(false));
    library->index.Deserialize(indexText, true);
    library->indexAtSync.Deserialize(atSyncText, false);
    library->indexAtSyncHash = CloudUtils::GetHexSha1(library->indexAtSync.ToString());
    library->SetSignedInOnce();
    library->firstSyncDone = true;
    if (c.local)
        c.local(start, library->index);
    library->localDiff = c.first ? CloudDiff() : CloudIndex::ComputeDiff(library->indexAtSync, library->index);
    library->hasLocalChanges = !library->localDiff.empty();
    library->remoteDiff.additions = entries(c.additions);
    library->remoteDiff.deletions = entries(c.deletions);
    library->remoteDiff.moves = entries(c.moves);
    library->hasRemoteChanges = !library->remoteDiff.empty();
    return library;
}

// What the syncing state's exit did in one step.
void applyInOneStep(CloudLibrary& library, bool first)
{
    library.index.ApplyDiff(library.remoteDiff);
    if (first) {
        if (!library.hasRemoteChanges && !library.hasLocalChanges)
            library.indexAtSync.InitWithNonLocalEntries(library.index);
    } else {
        library.indexAtSync.ApplyDiff(library.localDiff);
        library.indexAtSync.ApplyDiff(library.remoteDiff);
    }
    library.indexAtSyncHash = CloudUtils::GetHexSha1(library.indexAtSync.ToString());
    library.Save(false);
}

// Turns until the parts are done; their count.
int applyInParts(CloudLibrary& library, bool first, const std::function<void(int)>& betweenTurns = nullptr)
{
    library.syncApplyChunk = 1;
    library.BeginSyncApply(first);
    int turns = 0;
    while (library.ContinueSyncApply(std::chrono::microseconds(0))) {
        ++turns;
        if (betweenTurns)
            betweenTurns(turns);
    }
    return turns;
}

// The saved set as a fresh start reads it.
struct Reloaded {
    explicit Reloaded(const std::string& home) : root(filesystem::path(home), man), library(root.AddLibrary(kSyncApplyEmail, 0)) {}
    SyncApplyQuietCloudMan man;
    Cloud root;
    std::shared_ptr<CloudLibrary> library;
};

TEST(CloudSyncApply, partsEndAsOneStepDoes)
{
    const Start s;
    const Case cases[] = {
        { "additions", false,
          { s.fresh(s.gears, "444444444444444444444444444444", "Bolts"), s.fresh(s.boxes, "10000000000000000000000000000006", "f.y3d") },
          {}, {}, nullptr },
        { "renames", false, {}, {},
          { s.moved(s.a, s.boxes, "a2.y3d"), s.moved(s.gears, CLOUD_ID_LIBRARY, "Cogs") }, nullptr },
        { "moves", false, {}, {}, { s.moved(s.b, s.gears, nullptr), s.moved(s.d, s.lids, nullptr) }, nullptr },
        { "deletions", false, {}, { s.line(s.d), s.line(s.a) }, {}, nullptr },
        { "a folder and its children", false, { s.fresh(s.lids, "555555555555555555555555555555", "Deep") },
          { s.line(s.boxes), s.line(s.a), s.line(s.b), s.line(s.lids), s.line(s.c) }, {}, nullptr },
        { "a folder deleted elsewhere that holds an unsent file", false, {}, { s.line(s.gears) }, {}, nullptr },
        { "changes on both sides", false, { s.fresh(s.gears, "10000000000000000000000000000007", "g.y3d") }, { s.line(s.c) },
          { s.moved(s.lids, s.gears, "Caps") },
          [](const Start& start, CloudIndex& index) {
              auto b = index.FindEntryById(CloudEntry::CreateEmptyEntry(start.b.c_str()));
              index.Move(b, start.folder(start.gears), "b-renamed.y3d");
              index.Remove(index.FindEntryById(CloudEntry::CreateEmptyEntry(start.d.c_str())));
          } },
        { "a first exchange that agrees", true, {}, {}, {}, nullptr },
    };
    for (const Case& c : cases) {
        TempDir oneStepHome;
        TempDir partsHome;
        SyncApplyQuietCloudMan man;
        Cloud oneStepRoot(filesystem::path(oneStepHome.path()), man);
        Cloud partsRoot(filesystem::path(partsHome.path()), man);
        auto oneStep = prepared(oneStepRoot, s, c);
        auto parts = prepared(partsRoot, s, c);
        ASSERT_TRUE(oneStep && parts) << c.what;

        applyInOneStep(*oneStep, c.first);
        EXPECT_GT(applyInParts(*parts, c.first), 10) << c.what << ": the work was not cut into parts";

        EXPECT_FALSE(parts->IsApplyingSync()) << c.what;
        EXPECT_EQ(parts->index.ToString(false), oneStep->index.ToString(false)) << c.what;
        EXPECT_EQ(parts->indexAtSync.ToString(), oneStep->indexAtSync.ToString()) << c.what;
        EXPECT_EQ(parts->indexAtSyncHash, oneStep->indexAtSyncHash) << c.what;
        EXPECT_TRUE(parts->TakeSyncAppliedInParts()) << c.what;

        const Reloaded reloaded(partsHome.path());
        ASSERT_TRUE(reloaded.library) << c.what;
        EXPECT_TRUE(reloaded.library->IsSignedInOnce()) << c.what << ": the set saved from the parts does not load";
        EXPECT_EQ(reloaded.library->index.ToString(false), oneStep->index.ToString(false)) << c.what;
        EXPECT_EQ(reloaded.library->indexAtSync.ToString(), oneStep->indexAtSync.ToString()) << c.what;
        EXPECT_EQ(reloaded.library->indexAtSyncHash, oneStep->indexAtSyncHash) << c.what;
    }
}

// A merge that sent nothing, over an index at sync holding the working index's very sets (as a
// set saved with both the same is read): the changes from elsewhere are made once, in those sets,
// which both indexes still hold afterwards (no second pair of a million entries), and both end as
// applying them in one step ends them. An edit of the user between two parts parts the two: the
// edit stays out of the index at sync, and every change still reaches both.
TEST(CloudSyncApply, aMergeOverSharedSetsChangesThemOnce)
{
    const Start s;
    const Case cases[] = {
        { "additions", false,
          { s.fresh(s.gears, "444444444444444444444444444444", "Bolts"), s.fresh(s.boxes, "10000000000000000000000000000006", "f.y3d") },
          {}, {}, nullptr },
        { "renames and moves", false, {}, {},
          { s.moved(s.a, s.boxes, "a2.y3d"), s.moved(s.gears, CLOUD_ID_LIBRARY, "Cogs"), s.moved(s.d, s.lids, nullptr) }, nullptr },
        { "a folder and its children", false, { s.fresh(s.lids, "555555555555555555555555555555", "Deep") },
          { s.line(s.boxes), s.line(s.a), s.line(s.b), s.line(s.lids), s.line(s.c) }, {}, nullptr },
    };
    const auto sharing = [](Cloud& root, const Start& start, const Case& c) {
        auto library = prepared(root, start, c);
        // The file not uploaded yet is gone; both indexes hold one pair of sets.
        library->index.Remove(library->index.FindEntryById(CloudEntry::CreateEmptyEntry("10000000000000000000000000000005")));
        library->indexAtSync = library->index;
        library->indexAtSyncHash = CloudUtils::GetHexSha1(CloudIndex(library->indexAtSync).ToString(false));
        library->localDiff.clear();
        library->hasLocalChanges = false;
        return library;
    };
    // A folder the user adds; null when it could not be added.
    const auto late = [](CloudIndex& index) {
        auto* top = static_cast<CloudFolderEntry*>(index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)).get());
        std::shared_ptr<CloudEntry> folder = top->CreateFolderChildEntry("Late");
        return index.Add(folder) ? folder : nullptr;
    };
    for (const Case& c : cases) {
        // 0: no edit; otherwise the turn of the edit (the first ones come between changes).
        for (int editAt : { 0, 1, 2, 4, 8 }) {
            SCOPED_TRACE(std::string(c.what) + ", edit at turn " + std::to_string(editAt));
            TempDir oneStepHome;
            TempDir partsHome;
            SyncApplyQuietCloudMan man;
            Cloud oneStepRoot(filesystem::path(oneStepHome.path()), man);
            Cloud partsRoot(filesystem::path(partsHome.path()), man);
            auto oneStep = sharing(oneStepRoot, s, c);
            auto parts = sharing(partsRoot, s, c);
            applyInOneStep(*oneStep, false);
            std::shared_ptr<CloudEntry> edit;
            applyInParts(*parts, false, [&](int turn) {
                if (turn == editAt && parts->IsApplyingSync())
                    edit = late(parts->index);
            });
            EXPECT_EQ(parts->indexAtSync.ToString(), oneStep->indexAtSync.ToString());
            EXPECT_EQ(parts->indexAtSyncHash, oneStep->indexAtSyncHash);
            if (!edit) {
                EXPECT_TRUE(parts->indexAtSync.SharesEntriesWith(parts->index)) << "the sets were copied";
                EXPECT_EQ(parts->index.ToString(false), oneStep->index.ToString(false));
            } else {
                EXPECT_FALSE(parts->indexAtSync.HasEntry(edit)) << "the edit reached the index at sync";
                EXPECT_TRUE(parts->index.Remove(edit));
                EXPECT_EQ(parts->index.ToString(false), oneStep->index.ToString(false));
            }
            const Reloaded reloaded(partsHome.path());
            ASSERT_TRUE(reloaded.library->IsSignedInOnce());
            EXPECT_EQ(reloaded.library->indexAtSync.ToString(), oneStep->indexAtSync.ToString());
        }
    }
}

// The user goes on working while the parts run: a folder moved at any turn (its line and its
// file's change) is moved in the working index afterwards, and the saved set holds the working
// index of one moment, before or after the move, never a mixture of both.
TEST(CloudSyncApply, aChangeBetweenThePartsLeavesAWholeSet)
{
    const Start s;
    const Case c { "additions and an edit", false,
                   { s.fresh(s.gears, "444444444444444444444444444444", "Bolts"),
                     s.fresh(s.boxes, "10000000000000000000000000000006", "f.y3d") },
                   { s.line(s.d) }, { s.moved(s.a, s.gears, nullptr) }, nullptr };
    const auto find = [](const CloudIndex& index, const std::string& id) {
        return index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
    };
    // Every third turn of the first ninety, which cover the changes and the lines written (the
    // turns after them only wait for the disk).
    for (int at = 1; at <= 90; at += 3) {
        TempDir home;
        SyncApplyQuietCloudMan man;
        Cloud root(filesystem::path(home.path()), man);
        auto library = prepared(root, s, c);
        bool moved = false;
        applyInParts(*library, false, [&](int turn) {
            if (turn == at)
                moved = library->index.Move(find(library->index, s.lids),
                                            static_cast<CloudFolderEntry*>(find(library->index, s.gears).get()), nullptr);
        });
        if (!moved)
            break;
        const std::string after = library->index.ToString(false);
        CloudIndex before = library->index;
        ASSERT_TRUE(before.Move(find(before, s.lids), static_cast<CloudFolderEntry*>(find(before, s.boxes).get()), nullptr));
        const Reloaded reloaded(home.path());
        ASSERT_TRUE(reloaded.library->IsSignedInOnce()) << "turn " << at;
        const std::string saved = reloaded.library->index.ToString(false);
        EXPECT_TRUE(saved == after || saved == before.ToString(false)) << "turn " << at << ": a mixture was saved";
    }
}

// A save asked for while the parts run (the user saved a design) finishes them first: its set
// holds the whole sync.
TEST(CloudSyncApply, aSaveDuringThePartsFinishesThem)
{
    const Start s;
    const Case c { "additions", false, { s.fresh(s.gears, "444444444444444444444444444444", "Bolts") }, { s.line(s.d) }, {}, nullptr };
    TempDir oneStepHome;
    TempDir home;
    SyncApplyQuietCloudMan man;
    Cloud oneStepRoot(filesystem::path(oneStepHome.path()), man);
    Cloud root(filesystem::path(home.path()), man);
    auto oneStep = prepared(oneStepRoot, s, c);
    applyInOneStep(*oneStep, false);
    auto library = prepared(root, s, c);
    library->syncApplyChunk = 1;
    library->BeginSyncApply(false);
    ASSERT_TRUE(library->ContinueSyncApply(std::chrono::microseconds(0)));
    EXPECT_TRUE(library->Save(true));
    EXPECT_FALSE(library->IsApplyingSync());
    EXPECT_EQ(library->indexAtSyncHash, oneStep->indexAtSyncHash);
    const Reloaded reloaded(home.path());
    ASSERT_TRUE(reloaded.library->IsSignedInOnce());
    EXPECT_EQ(reloaded.library->index.ToString(false), oneStep->index.ToString(false));
    EXPECT_EQ(reloaded.library->indexAtSync.ToString(), oneStep->indexAtSync.ToString());
}

// The lines of a diff's three lists, for comparing two diffs.
std::vector<std::vector<std::string>> diffLines(const CloudDiff& diff)
{
    std::vector<std::vector<std::string>> out;
    for (const auto* list : { &diff.additions, &diff.deletions, &diff.moves }) {
        out.emplace_back();
        for (const auto& e : *list)
            out.back().push_back(e->GetData());
    }
    return out;
}

// The diff found with a look-up per entry of each index: what this device changed since the
// last sync, the files not uploaded yet left out.
CloudDiff lookedUpDiff(const CloudIndex& atSync, const CloudIndex& current)
{
    const auto local = [](const CloudEntry& e) { return e.type == UserFile && e.HasVariable("_loc"); };
    CloudDiff diff;
    for (const auto& c : current.ById()) {
        if (local(*c))
            continue;
        auto before = atSync.FindEntryById(c);
        if (!before)
            diff.additions.push_back(c);
        else if (before->GetData() != c->GetData())
            diff.moves.push_back(c);
    }
    for (const auto& a : atSync.ById()) {
        auto now = current.FindEntryById(a);
        if (!now || local(*now))
            diff.deletions.push_back(a);
    }
    return diff;
}

// The merge request made ready a part per turn sends the changes a look-up per entry finds and
// the hash of the working index's lines without this device's unsent files.
TEST(CloudSyncApply, aRequestMadeReadyInPartsSendsWhatALookUpFinds)
{
    const Start s;
    const auto find = [](const CloudIndex& index, const std::string& id) {
        return index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
    };
    const Case cases[] = {
        { "nothing changed", false, {}, {}, {}, nullptr },
        { "a rename and a removal", false, {}, {}, {},
          [&](const Start& start, CloudIndex& index) {
              index.Move(find(index, start.b), start.folder(start.gears), "b-renamed.y3d");
              index.Remove(find(index, start.d));
          } },
        { "folders added before and after every id", false, {}, {}, {},
          [&](const Start& start, CloudIndex& index) {
              auto* top = start.folder(CLOUD_ID_LIBRARY);
              index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(top, "000000000000000000000000000001", "First")));
              index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(top, "999999999999999999999999999999", "Last")));
          } },
        { "a file of the last sync now hidden by a new version", false, {}, {}, {},
          [&](const Start& start, CloudIndex& index) { index.MarkAsLocallyRemoved(find(index, start.c)); } },
        { "a synced file that became this device's again", false, {}, {}, {},
          [&](const Start& start, CloudIndex& index) {
              std::shared_ptr<CloudEntry> again(static_cast<CloudFileEntry*>(find(index, start.a).get())->Clone(false));
              again->SetVariable("_loc", "1");
              index.Move(again);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        SyncApplyQuietCloudMan man;
        Cloud root(filesystem::path(home.path()), man);
        auto library = prepared(root, s, c);
        ASSERT_TRUE(library);
        const CloudDiff expected = lookedUpDiff(library->indexAtSync, library->index);
        library->syncApplyChunk = 1;
        library->syncTurnBudget = std::chrono::microseconds(0);
        library->BeginSyncRequest();
        int turns = 0;
        while (library->IsPreparingSyncRequest()) {
            library->ContinueSyncApply(std::chrono::microseconds(0));
            ++turns;
        }
        EXPECT_GT(turns, 10) << "the work was not cut into parts";
        EXPECT_EQ(diffLines(library->localDiff), diffLines(expected));
        EXPECT_EQ(library->hasLocalChanges, !expected.empty());
        EXPECT_FALSE(library->TakeSyncAppliedInParts()) << "a request made ready applied nothing";
        library->StopThreads();
    }
}

// The saved set's files are the bytes the indexes' joined lines make, and "state" holds their
// hashes, whichever road wrote them: a save of the whole set, a save that links an unchanged index
// at sync, and the first sync's set written a part per turn.
TEST(CloudSyncApply, savedFilesAreTheIndexesLinesByteForByte)
{
    const auto fileText = [](const filesystem::path& file) {
        std::ifstream in(file.str('/'), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Library {
        const char* what;
        std::function<void(CloudIndex&)> make;
    };
    const Library libraries[] = {
        { "the fixed folders only", [](CloudIndex&) {} },
        { "folders, files and a file not uploaded yet", [](CloudIndex& index) { index = Start().index; } },
        { "a file hidden by its new version",
          [](CloudIndex& index) {
              index = Start().index;
              index.MarkAsLocallyRemoved(index.FindEntryById(CloudEntry::CreateEmptyEntry("10000000000000000000000000000003")));
          } },
        { "more lines than one block of the writer",
          [](CloudIndex& index) {
              auto* top = static_cast<CloudFolderEntry*>(index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)).get());
              for (int f = 0; f < 20; ++f) {
                  std::shared_ptr<CloudEntry> folder = top->CreateFolderChildEntry(("Set " + std::to_string(f)).c_str());
                  index.Add(folder);
                  for (int i = 0; i < 500; ++i) {
                      const std::string id = std::to_string(10000000 + f * 500 + i);
                      std::shared_ptr<CloudEntry> file(static_cast<CloudFolderEntry*>(folder.get())->CreateChildEntry(
                          id.c_str(), ("Box " + std::to_string(i) + ".y3d").c_str()));
                      file->SetVariable("file_size", 10000 + i);
                      index.Add(file);
                  }
              }
          } },
    };
    for (const Library& l : libraries) {
        SCOPED_TRACE(l.what);
        TempDir home;
        SyncApplyQuietCloudMan man;
        Cloud root(filesystem::path(home.path()), man);
        auto library = root.AddLibrary(kSyncApplyEmail, 0);
        ASSERT_TRUE(library);
        library->index = CloudIndex();
        library->index.AddSpecialFolders();
        l.make(library->index);
        library->indexAtSync.InitWithNonLocalEntries(library->index);
        library->indexAtSyncHash = CloudUtils::GetHexSha1(library->indexAtSync.ToString(false));
        library->SetSignedInOnce();
        const auto expectSetOf = [&](const char* road) {
            SCOPED_TRACE(road);
            const std::string indexText = CloudIndex(library->index).ToString(false);
            const std::string atSyncText = CloudIndex(library->indexAtSync).ToString(false);
            EXPECT_EQ(fileText(library->SavedFilePath("index")), indexText);
            EXPECT_EQ(fileText(library->SavedFilePath("index_at_sync")), atSyncText);
            const Reloaded reloaded(home.path());
            ASSERT_TRUE(reloaded.library->IsSignedInOnce());
            std::istringstream state(fileText(library->SavedFilePath("state")));
            std::vector<std::string> lines;
            for (std::string line; std::getline(state, line);)
                lines.push_back(line);
            ASSERT_GE(lines.size(), 4u);
            EXPECT_EQ(lines[1], CloudUtils::GetHexSha1(indexText));
            EXPECT_EQ(lines[2], CloudUtils::GetHexSha1(atSyncText));
            EXPECT_EQ(lines[2], library->indexAtSyncHash);
        };
        ASSERT_TRUE(library->Save(false));
        expectSetOf("a whole save");
        ASSERT_TRUE(library->Save(true));
        expectSetOf("a save linking the index at sync");
        // The first-form exchange found changes on both sides.
        library->firstSyncDone = true;
        library->hasRemoteChanges = true;
        library->hasLocalChanges = true;
        library->remoteDiff.clear();
        applyInParts(*library, true);
        expectSetOf("the first sync's set in parts");
    }
}

// Once a sync leaves the index at sync holding what the working index holds, the set writes those
// lines once: "index_at_sync" is a second name of the "index" file, which a reader reads as two
// files of the same bytes. An index at sync that differs (a file of this device not uploaded yet
// is in the working index only) keeps a file of its own.
TEST(CloudSyncApply, anIndexAtSyncTheSameAsTheIndexIsWrittenOnce)
{
    const auto fileText = [](const filesystem::path& file) {
        std::ifstream in(file.str('/'), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto sameFile = [](const filesystem::path& a, const filesystem::path& b) {
        struct stat one {}, two {};
        return ::stat(a.str('/').c_str(), &one) == 0 && ::stat(b.str('/').c_str(), &two) == 0 && one.st_dev == two.st_dev
            && one.st_ino == two.st_ino;
    };
    struct Road {
        const char* what;
        // Whether the working index keeps the file of this device not uploaded yet.
        bool unsent;
        std::function<void(CloudLibrary&)> sync;
        bool writtenOnce;
    };
    const auto firstAgreeing = [](CloudLibrary& library) {
        library.firstSyncDone = true;
        library.hasRemoteChanges = false;
        library.hasLocalChanges = false;
        library.remoteDiff.clear();
        applyInParts(library, true);
    };
    const Road roads[] = {
        { "a whole save of a synchronised library", false,
          [](CloudLibrary& library) {
              library.indexAtSync = library.index;
              library.indexAtSyncHash = CloudUtils::GetHexSha1(CloudIndex(library.indexAtSync).ToString(false));
              ASSERT_TRUE(library.Save(false));
          },
          true },
        { "the first sync's set when both sides agree", false, firstAgreeing, true },
        { "the first sync's set beside a file not uploaded yet", true, firstAgreeing, false },
        { "a merge that changed nothing, after a sync that saved both the same", false,
          [&](CloudLibrary& library) {
              firstAgreeing(library);
              library.localDiff.clear();
              library.remoteDiff.clear();
              library.hasLocalChanges = false;
              library.hasRemoteChanges = false;
              applyInParts(library, false);
          },
          true },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        TempDir home;
        SyncApplyQuietCloudMan man;
        Cloud root(filesystem::path(home.path()), man);
        auto library = root.AddLibrary(kSyncApplyEmail, 0);
        ASSERT_TRUE(library);
        Start start;
        if (!road.unsent)
            start.index.Remove(start.index.FindEntryById(CloudEntry::CreateEmptyEntry("10000000000000000000000000000005")));
        library->index = start.index;
        library->indexAtSync = start.atSync;
        library->indexAtSyncHash = CloudUtils::GetHexSha1(CloudIndex(library->indexAtSync).ToString(false));
        library->SetSignedInOnce();
        ASSERT_TRUE(library->Save(false));
        road.sync(*library);
        if (HasFatalFailure())
            return;

        const std::string indexText = CloudIndex(library->index).ToString(false);
        const std::string atSyncText = CloudIndex(library->indexAtSync).ToString(false);
        EXPECT_EQ(sameFile(library->SavedFilePath("index"), library->SavedFilePath("index_at_sync")), road.writtenOnce);
        EXPECT_EQ(fileText(library->SavedFilePath("index")), indexText);
        EXPECT_EQ(fileText(library->SavedFilePath("index_at_sync")), atSyncText);
        EXPECT_EQ(library->indexAtSyncHash, CloudUtils::GetHexSha1(atSyncText));
        const Reloaded reloaded(home.path());
        ASSERT_TRUE(reloaded.library->IsSignedInOnce()) << "the set does not load";
        EXPECT_EQ(reloaded.library->index.ToString(false), indexText);
        EXPECT_EQ(reloaded.library->indexAtSync.ToString(), atSyncText);
        EXPECT_EQ(reloaded.library->indexAtSyncHash, library->indexAtSyncHash);
    }
}

// The user goes on working while the first sync's set is written with the index at sync as a
// second name of the index file: a folder added at any turn of the writing leaves a set whose
// index at sync is what the sync agreed on, never the index changed after it, and whose index is
// of one moment.
TEST(CloudSyncApply, aChangeWhileTheSameLinesAreWrittenOnceLeavesAWholeSet)
{
    const auto fileText = [](const filesystem::path& file) {
        std::ifstream in(file.str('/'), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    bool changedWhileWriting = false;
    for (int at = 1; at <= 200; at += 7) {
        SCOPED_TRACE("turn " + std::to_string(at));
        TempDir home;
        SyncApplyQuietCloudMan man;
        Cloud root(filesystem::path(home.path()), man);
        auto library = root.AddLibrary(kSyncApplyEmail, 0);
        ASSERT_TRUE(library);
        Start start;
        start.index.Remove(start.index.FindEntryById(CloudEntry::CreateEmptyEntry("10000000000000000000000000000005")));
        library->index = start.index;
        library->indexAtSync = start.atSync;
        library->indexAtSyncHash = CloudUtils::GetHexSha1(CloudIndex(library->indexAtSync).ToString(false));
        library->SetSignedInOnce();
        ASSERT_TRUE(library->Save(false));
        const std::string agreed = CloudIndex(library->index).ToString(false);
        library->firstSyncDone = true;
        library->hasRemoteChanges = false;
        library->hasLocalChanges = false;
        library->remoteDiff.clear();
        // The change comes at a turn from `at` on once the index at sync has taken the working
        // index's sets (what it agreed on is then fixed).
        bool added = false;
        applyInParts(*library, true, [&](int turn) {
            if (turn < at || added || !library->indexAtSync.SharesEntriesWith(library->index))
                return;
            auto* top = start.folder(CLOUD_ID_LIBRARY);
            added = library->index.Add(std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(top, "999999999999999999999999999999", "Late")));
        });
        if (!added)
            break;
        changedWhileWriting = true;
        const Reloaded reloaded(home.path());
        ASSERT_TRUE(reloaded.library->IsSignedInOnce());
        EXPECT_EQ(fileText(library->SavedFilePath("index_at_sync")), agreed);
        EXPECT_EQ(reloaded.library->indexAtSync.ToString(), agreed);
        const std::string saved = reloaded.library->index.ToString(false);
        EXPECT_TRUE(saved == agreed || saved == library->index.ToString(false)) << "a mixture was saved";
        EXPECT_EQ(library->indexAtSyncHash, CloudUtils::GetHexSha1(agreed));
    }
    EXPECT_TRUE(changedWhileWriting) << "no change came while the index at sync was the index";
}

}  // namespace
