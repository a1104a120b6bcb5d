// The walk of a library's fonts folder after each sync: cached fonts published at once, faces of
// single fonts read on a worker and stored in the index, packs unpacked (again when a file went),
// missing fonts downloaded first and recorded for installation, failures left out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTaskQueue.h"
#include "cloud/DownloadFontsCloudTaskGroup.h"
#include "cloud/ICloudMan.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using t3dtest::TempDir;

// The user-font list as the group drives it: every call, in order.
class RecordedFontList : public IUserFontList {
public:
    // Walks the fonts folder with real cache files but no service: fonts already cached are
    // published directly, and the others become tasks. Some tests step the group by hand with
    // Prepare and GetNextTask to see which task comes next; others let runPass send it through the
    // Cloud's queue. In both cases the recorded calls, in order, are the main evidence, beside the
    // index, the fonts record and the installation. Where a font is missing, makeDownloadTask is
    // replaced so that a fake writes the cached file.
    void clearUserFonts() override { calls.push_back("clear"); }
    void addUserFont(const std::string& name, const std::string& file) override
    {
        calls.push_back("add " + name + " " + file);
    }
    void updateUserFontsList() override { calls.push_back("update"); }
    std::vector<std::string> calls;
};

// A download that finds the file on the server: it writes the cached file and reports as the
// design download does (job type 1).
class FakeDownload : public CloudTask {
public:
    // The entry and its cache path are fixed here, so that Execute needs nothing but the path and
    // the bytes.
    FakeDownload(CloudLibrary& library, std::shared_ptr<CloudEntry> e, std::string bytes)
        : CloudTask(library, CloudJobDownload), bytes(std::move(bytes))
    {
        entry = std::move(e);
        path = library.GetCacheEntryPath(entry.get(), false).str('/');
    }
    int Execute() override
    {
        // The temporary stream closes the file at the end of the statement, so the bytes are in
        // place before the task reports success.
        std::ofstream(path, std::ios::binary) << bytes;
        return kDone;
    }
    std::string bytes;
    std::string path;
};

class cloud_font_group : public ::testing::Test {
protected:
    // The initialisers follow the order in which the members are declared below: shared before the
    // Cloud that uses its path, then the directory, then the installation. Moving a member would
    // change which of them exists when the next is built.
    cloud_font_group()
        : cloud(filesystem::path(shared.path()), man), directory(cloud), installation(cloud, directory)
    {
        installation.SetTargetFolder(filesystem::path(target.path()));
        // The library is made directly, without AddLibrary or a sign-in, so the special folders
        // are added by hand; the lookup of the fonts folder needs them.
        library = std::make_shared<CloudLibrary>(cloud, "fonts@example.com", false);
        library->index.AddSpecialFolders();
        fontsFolder = std::dynamic_pointer_cast<CloudFolderEntry>(
            library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS)));
        group = std::make_shared<DownloadFontsCloudTaskGroup>(*library, fonts, directory, installation);
    }
    // The group goes first, while the library, directory, list and installation it was given still
    // exist.
    ~cloud_font_group() override { group.reset(); }

    // A font entry in the fonts folder; `bytes` (when given) is its cached file.
    std::shared_ptr<CloudEntry> addFont(const char* id, const char* name, const std::string* bytes,
                                        const char* fontName = nullptr)
    {
        std::shared_ptr<CloudEntry> e = fontsFolder->CreateChildEntry(id, name);
        // With a font name the entry counts as already read and is published without a task;
        // without one its face has to be read first.
        if (fontName)
            e->SetVariable("font_name", fontName);
        EXPECT_TRUE(library->index.Add(e));
        // A cached file is named by its entry's id. A null pointer leaves the file out, which is
        // how a test makes a missing font.
        if (bytes)
            shared.write("cloud/cache/" + std::string(id), *bytes);
        return e;
    }
    std::shared_ptr<CloudEntry> indexed(const char* id) const
    {
        // Asks the index for the entry it holds now, which need not be the object that addFont
        // returned before the pass.
        return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(id));
    }
    // One pass through the real task queue, pumped as the main loop does until the group stops.
    void runPass()
    {
        // Prepare comes before the group is queued, the same order the tests that step it by hand
        // use.
        group->Prepare();
        cloud.AddTaskGroup(group);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (group->running && std::chrono::steady_clock::now() < deadline) {
            cloud.ProcessEvents();
            std::this_thread::yield();
        }
        ASSERT_FALSE(group->running) << "the pass did not end";
    }

    t3dtest::IsolatedHome home;
    TempDir shared;
    TempDir target;
    ICloudMan man;
    Cloud cloud;
    CloudFontsDirectory directory;
    FontsInstallation installation;
    std::shared_ptr<CloudLibrary> library;
    std::shared_ptr<CloudFolderEntry> fontsFolder;
    RecordedFontList fonts;
    std::shared_ptr<DownloadFontsCloudTaskGroup> group;
};

TEST_F(cloud_font_group, anEmptyFontsFolderClearsAndRefreshesOnce)
{
    group->Prepare();
    // A null task means the walk is at its end, and by then the list has been cleared and
    // refreshed once.
    EXPECT_EQ(group->GetNextTask(nullptr), nullptr);
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "update" }));
    // Later passes refresh after every addition, and at their end only then.
    fonts.calls.clear();
    const std::string curly = renamedFont("Curly", "Regular");
    addFont("11", "Curly.ttf", &curly, "Curly");
    group->Prepare();
    // The walk publishes cached fonts as it goes, so one call passes over Curly and reaches the
    // end without handing out a task. There is a single "update" after the addition and no second
    // one at the end.
    EXPECT_EQ(group->GetNextTask(nullptr), nullptr);
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Curly 11", "update" }));
}

TEST_F(cloud_font_group, cachedFontsWithKnownFacesArePublishedWithoutATask)
{
    const std::string curly = renamedFont("Curly", "Regular");
    addFont("11", "Curly.ttf", &curly, "Curly");
    addFont("12", "Notes.txt", &curly);  // not a font
    group->Prepare();
    // Notes.txt holds real font bytes but its name is not a font's, so it is not among the pending
    // entries.
    EXPECT_EQ(group->GetPending().size(), 1u);
    EXPECT_EQ(group->GetNextTask(nullptr), nullptr);
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Curly 11", "update" }));
    EXPECT_FALSE(group->IsIndexChanged());
}

TEST_F(cloud_font_group, aSingleFontsFaceIsReadStoredAndPublished)
{
    const std::string round = renamedFont("Round", "Bold");
    // No font name is given, so the face must be read by a task before the font can be published.
    addFont("21", "Round.otf", &round);
    library->accountKnown = true;  // so that the pass's sync writes the index
    runPass();
    std::shared_ptr<CloudEntry> stored = indexed("21");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetVariable("font_name"), "Round");
    EXPECT_EQ(stored->GetVariable("font_style"), "Bold");
    // The name and style come from the renamed texts, while the flags come from the font's own
    // style bits; a style called Bold therefore does not make them bold.
    EXPECT_EQ(stored->GetVariable("font_flags"), "0") << "the base font's style bits: neither italic nor bold";
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Round 21", "update" }));
    EXPECT_TRUE(group->IsIndexChanged());
    // Looking into the saved file, and not just the index in memory, shows that the new variables
    // reached the disk.
    EXPECT_NE(TempDir::read(library->SavedFilePath("index").str('/')).find("font_name"), std::string::npos)
        << "the pass ended with a sync that saved the index";

    // The next pass finds the face in the index: no task.
    fonts.calls.clear();
    group->Prepare();
    EXPECT_EQ(group->GetNextTask(nullptr), nullptr);
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Round 21", "update" }));
}

TEST_F(cloud_font_group, packsArePublishedFromTheirRecordAndUnpackedAgainWhenAFileWent)
{
    const std::string pack = "unused";
    // addFont creates the entry and a first cached file; the archive written on the next line
    // replaces that file, so its content does not matter.
    addFont("77", "Foo.font.zip", &pack);
    writeZip(shared.path() + "/cloud/cache/77", { { "ttf/Regular.ttf", renamedFont("Foo", "Regular") },
                                                  { "ttf/Bold.otf", renamedFont("Foo", "Bold") } });
    runPass();
    // The names come from the faces and not from the file names: the regular face is offered as
    // "Foo", the bold one as "Foo Bold". Both paths start with the pack's id, 77, below "fonts".
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Foo fonts/77/ttf/Regular.ttf",
                                                       "add Foo Bold fonts/77/ttf/Bold.otf", "update" }));
    EXPECT_NE(TempDir::read(shared.path() + "/cloud/fontslist").find("77/ttf/Bold.otf\tFoo Bold"), std::string::npos)
        << "the pass saved the fonts record";

    // Recorded and present: no task.
    fonts.calls.clear();
    group->Prepare();
    EXPECT_EQ(group->GetNextTask(nullptr), nullptr);
    // Four calls again, as in the full list above: clear, two additions, update. The pack was
    // published from its record.
    EXPECT_EQ(fonts.calls.size(), 4u);

    // A file gone: the pack is unpacked again.
    std::filesystem::remove(shared.path() + "/cloud/cache/fonts/77/ttf/Bold.otf");
    group->Prepare();
    // Called by hand, GetNextTask gives a raw pointer, and the test takes it over so that the task
    // is freed without being run.
    std::unique_ptr<CloudTask> task(group->GetNextTask(nullptr));
    EXPECT_NE(dynamic_cast<LoadFontsPackPropertiesCloudTask*>(task.get()), nullptr);
}

TEST_F(cloud_font_group, aMissingFontIsDownloadedReadPublishedAndKeptForInstallation)
{
    addFont("31", "Wave.ttf", nullptr);
    const std::string wave = renamedFont("Wave", "Regular");
    int downloads = 0;
    // Replaces the real download, so no service is needed, and counts how often the group asks for
    // one.
    group->makeDownloadTask = [&](CloudLibrary& lib, const std::shared_ptr<CloudEntry>& e) -> CloudTask* {
        ++downloads;
        return new FakeDownload(lib, e, wave);
    };
    runPass();
    EXPECT_EQ(downloads, 1);
    // The font is added after one download and the reading that follows it; nothing is published
    // before its face is known.
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Wave 31", "update" }));
    ASSERT_EQ(installation.GetAutomatic().size(), 1u);
    // A font fetched by the pass is recorded for installation; the copy itself is made by
    // finalizeInstallation.
    EXPECT_EQ((*installation.GetAutomatic().begin())->GetId(), "31");
    installation.finalizeInstallation();
    EXPECT_TRUE(TempDir::read(target.file("Wave.ttf")) == wave) << "installed when the window closes";
}

TEST_F(cloud_font_group, aDownloadAlreadyAskedForIsNotAskedAgain)
{
    std::shared_ptr<CloudEntry> e = addFont("32", "Slow.ttf", nullptr);
    int downloads = 0;
    group->makeDownloadTask = [&](CloudLibrary& lib, const std::shared_ptr<CloudEntry>& entry) -> CloudTask* {
        ++downloads;
        return new FakeDownload(lib, entry, "x");
    };
    group->Prepare();
    // The task is held but never executed, which leaves the download open while the next pass
    // starts.
    std::unique_ptr<CloudTask> first(group->GetNextTask(nullptr));
    ASSERT_TRUE(first);
    // The mark is on the entry and not on the group's list, so it outlasts the second Prepare and
    // makes that walk skip the font.
    EXPECT_TRUE(e->HasFlag(DownloadRequested));
    group->Prepare();
    EXPECT_EQ(group->GetNextTask(nullptr), nullptr) << "still downloading: skipped";
    EXPECT_EQ(downloads, 1);
}

TEST_F(cloud_font_group, aFontThatCannotBeReadIsLeftOut)
{
    // The name says font but the bytes cannot be read as one. It has a lower id and was added
    // before the good font, so the test also shows that a failure does not stop the walk.
    const std::string broken = "not a font at all";
    const std::string fine = renamedFont("Fine", "Regular");
    addFont("41", "Broken.ttf", &broken);
    addFont("42", "Fine.ttf", &fine);
    runPass();
    EXPECT_EQ(fonts.calls, (std::vector<std::string> { "clear", "add Fine 42", "update" }));
    // A failed read stores no font name, so the entry does not pass for one whose face is known.
    EXPECT_FALSE(indexed("41")->HasVariable("font_name"));
}

TEST_F(cloud_font_group, aPackTaskOutlivingItsDirectoryUnpacksNothing)
{
    const std::string pack = "unused";
    std::shared_ptr<CloudEntry> e = addFont("79", "Late.font.zip", &pack);
    writeZip(shared.path() + "/cloud/cache/79", { { "Late.ttf", renamedFont("Late", "Regular") } });
    // A second directory is made just to be destroyed; the fixture's own stays for the live task
    // below.
    auto gone = std::make_unique<CloudFontsDirectory>(cloud);
    LoadFontsPackPropertiesCloudTask task(*library, e, *gone);
    gone.reset();  // the main screen went while the task was still queued
    // The task was built with a reference to the directory, yet it must notice that the directory
    // is gone and stop before it writes any file.
    EXPECT_EQ(task.Execute(), CloudTask::kAborted);
    EXPECT_FALSE(std::filesystem::exists(shared.path() + "/cloud/cache/fonts/79/Late.ttf"));

    // The same task with its directory still there unpacks the pack.
    LoadFontsPackPropertiesCloudTask live(*library, e, directory);
    // Same entry and same archive, so the living directory is the one difference; this shows that
    // the abort above was not caused by a bad pack.
    EXPECT_EQ(live.Execute(), CloudTask::kDone);
    EXPECT_TRUE(std::filesystem::exists(shared.path() + "/cloud/cache/fonts/79/Late.ttf"));
}

}  // namespace
