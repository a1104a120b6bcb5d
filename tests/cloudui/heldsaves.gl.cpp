// A design saved on this computer over a version that another computer replaced before the save
// could be uploaded is held by the library until the person answers. The question says what
// happened there; the library page's status line says a design waits for an answer (not that it
// uploads) and brings the question back when clicked, as opening the design or saving it again
// does; an answer the library cannot write is told and asked again once it can be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/IObjectTabBar.h"
#include "cloud/CloudLibrary.h"
#include "graphics/AlertSink.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Lang.h"
#include "sui/PagesContainer.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/support/TempDir.h"

namespace heldsavestest {

using clouduitest::CloudUiWindow;
using Entry = std::shared_ptr<CloudEntry>;

inline constexpr const char* kHeldSuite = "cloudui_heldsaves";

// The text of a key in the language shown.
std::string said(const char* key)
{
    std::string text;
    sui::Engine::translate(text, key);
    return text;
}

CloudFolderEntry* folderOf(const Entry& entry)
{
    return static_cast<CloudFolderEntry*>(entry.get());
}

// The library page of a library whose "3D" folder holds "coaster.y3d" from the service, opened in
// a tab and saved there again while the service could not take the upload; then another computer
// saves a new version of it, as the next sync brings it.
class HeldSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<CloudUiWindow>(
            [](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); });
        window->explorer().showLibraryPage();
        library = window->cloud->AddLibrary(clouduitest::kEmail, 1);
        ASSERT_TRUE(library);
        page().setLibrary(library);
        page().resetFolder(false);
        page().setStatus(CloudLibraryPanel::Connected);
        threeD = byId(CLOUD_ID_3D);
        ASSERT_TRUE(threeD);
        base = folderOf(threeD)->CreateUserFileChildEntry("coaster.y3d", 10, "laptop", "aaaa", nullptr);
        base->RemoveVariable("_loc");
        ASSERT_TRUE(library->index.Add(base));

        const std::string obj = scratch.write("coaster.obj", apptest::boxObj(20.0f));
        ASSERT_TRUE(window->screen->openSceneFromHD({ obj }));
        scene().setStorage(threeD, base, base->GetName());
        ASSERT_TRUE(window->screen->saveCurrentScene());
        held = scene().cloudEntry;
        ASSERT_TRUE(held && held->GetId() != base->GetId());
        ASSERT_EQ(held->GetVariable("_rep"), base->GetId());
    }
    void TearDown() override
    {
        window.reset();
        gfx::AlertSink::reset();
    }

    CloudLibraryPanel& page() { return window->library(); }
    SRscene& scene() { return *window->screen->canvas()->currentScene(); }
    Entry byId(const std::string& id) const { return library->index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str())); }
    bool inBin(const Entry& entry) const
    {
        return entry->IsDescendantOf(folderOf(byId(CLOUD_ID_RECYCLE_BIN)));
    }
    // What the sync brings: the replaced version went, a new version of its history came.
    Entry newVersionElsewhere()
    {
        auto* file = static_cast<CloudFileEntry*>(byId(base->GetId()).get());
        Entry newer = file->Modify(folderOf(threeD), nullptr, 12, "bbbb", nullptr, nullptr);
        newer->RemoveVariable("_loc");
        library->index.Remove(byId(base->GetId()));
        library->index.Add(newer);
        library->indexAtSyncHash += "+";
        return newer;
    }
    // No tab holds the design: as after a restart.
    void closeTheTab()
    {
        window->screen->tabBar->closeCurrentTab();
        window->frames(4);
        for (const auto& open : window->screen->canvas()->sceneList())
            ASSERT_FALSE(open && open->cloudEntry && open->cloudEntry->GetId() == held->GetId());
    }
    // The questions asked since the last look.
    std::vector<gfx::AlertRecord> asked()
    {
        window->frames(3);
        return gfx::AlertSink::takeRecords();
    }
    // The main loop's look after a sync.
    void watch()
    {
        window->screen->watchOpenLibraryDesigns();
        window->frames(3);
    }
    std::string statusLine()
    {
        page().updateUploadAndSyncProgress();
        window->frames(3);
        return page().shownActivity();
    }

    t3dtest::TempDir scratch;
    gfx::ScopedAlertScript alerts;
    std::unique_ptr<CloudUiWindow> window;
    std::shared_ptr<CloudLibrary> library;
    Entry threeD;
    Entry base;
    Entry held;
};

TEST_F(HeldSave, itWaitsForItsAnswerOnTheStatusLineAndIsAskedAgainWhenClickedOpenedOrSaved)
{
    closeTheTab();
    const Entry other = newVersionElsewhere();
    ASSERT_TRUE(library->IsHeldSave(*byId(held->GetId())));

    // Asked after the sync, with no design open: the question says what happened elsewhere and
    // nothing of a design the person opened. Cancel leaves it held.
    gfx::AlertSink::takeRecords();
    gfx::AlertSink::pushAnswer(DesignScreen::ConflictCancel);
    watch();
    std::vector<gfx::AlertRecord> questions = asked();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, said("libraryChangedTitle"));
    EXPECT_NE(questions[0].message.find("\"coaster.y3d\" was saved again on another computer"), std::string::npos)
        << questions[0].message;
    EXPECT_EQ(questions[0].message.find("after you opened it"), std::string::npos) << questions[0].message;
    ASSERT_TRUE(library->IsHeldSave(*byId(held->GetId())));

    // The status line says it waits for an answer; the bar does not pretend an upload.
    EXPECT_EQ(statusLine(), said("msgDesignWaitsForAnswer"));
    ASSERT_NE(page().usageBar, nullptr);
    EXPECT_FALSE(page().usageBar->isIndeterminate());
    EXPECT_TRUE(window->save(kHeldSuite, "status_waits_for_answer.png"));
    // Said in each language, wrapped within the page.
    for (const char* language : { "de", "pt", "es", "fr", "ko", "ru", "jp", "en" }) {
        SCOPED_TRACE(language);
        sui::engine().changeLanguageAndFont(language, false);
        const std::string words = statusLine();
        EXPECT_EQ(words, said("msgDesignWaitsForAnswer"));
        EXPECT_NE(words.find('1'), std::string::npos);
        auto* row = dynamic_cast<sui::Container*>(page().status->getCurrentPage().get());
        ASSERT_NE(row, nullptr);
        sui::Widget* label = row->findWidgetByName("statusText").get();
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->screenPos.x + label->size.x, page().screenPos.x + page().size.x + 0.5f) << words;
        EXPECT_TRUE(window->save(kHeldSuite, std::string("status_waits_for_answer_") + language + ".png"));
    }

    // A click on it asks again.
    auto* line = dynamic_cast<sui::Container*>(page().status->getCurrentPage().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->name, "connecting");
    gfx::AlertSink::pushAnswer(DesignScreen::ConflictCancel);
    window->click(*line);
    questions = asked();
    ASSERT_EQ(questions.size(), 1u) << "the status line did not ask again";
    EXPECT_EQ(questions[0].title, said("libraryChangedTitle"));

    // Opening the held design shows its picture and asks again; Keep both lets it go as a copy
    // of its own beside the other computer's version.
    Entry heldNow = byId(held->GetId());
    ASSERT_TRUE(heldNow);
    // Its picture, as after a restart (no image loaded yet), comes from this computer's copy.
    auto* heldFile = dynamic_cast<CloudFileEntry*>(heldNow.get());
    ASSERT_NE(heldFile, nullptr);
    heldFile->SetThumbnail(nullptr);
    heldNow->SetFlag(ThumbnailRequested, false);
    library->DownloadThumbnails({ heldNow });
    EXPECT_TRUE(window->turnUntil([&] { return heldFile->GetThumbnail() != nullptr; }, std::chrono::seconds(30)))
        << "the held design shows no picture";
    gfx::AlertSink::pushAnswer(DesignScreen::ConflictKeepBoth);
    window->explorer().openCloudFile(heldNow, false);
    questions = asked();
    ASSERT_EQ(questions.size(), 1u) << "opening the held design did not ask again";
    EXPECT_FALSE(library->IsHeldSave(*byId(held->GetId())));
    EXPECT_FALSE(inBin(byId(other->GetId())));
    EXPECT_NE(byId(held->GetId())->GetName(), "coaster.y3d");
    EXPECT_NE(byId(held->GetId())->GetVariable("original_id"), other->GetVariable("original_id"));
    EXPECT_EQ(statusLine(), said("msgUploadingOneDesign"));
}

TEST_F(HeldSave, savingAHeldDesignAgainAsks)
{
    // The sync held it; before its question came, the person saves it again.
    const Entry other = newVersionElsewhere();
    ASSERT_TRUE(library->IsHeldSave(*byId(held->GetId())));
    gfx::AlertSink::takeRecords();
    gfx::AlertSink::pushAnswer(DesignScreen::ConflictReplace);
    ASSERT_TRUE(window->screen->saveCurrentScene());
    const std::vector<gfx::AlertRecord> questions = asked();
    ASSERT_EQ(questions.size(), 1u) << "the save of a held design asked nothing";
    EXPECT_EQ(questions[0].title, said("libraryChangedTitle"));
    // Replace: the other version goes to the bin, this one takes the name.
    EXPECT_TRUE(inBin(byId(other->GetId())));
    ASSERT_TRUE(scene().cloudEntry);
    EXPECT_FALSE(library->IsHeldSave(*byId(scene().cloudEntry->GetId())));
    EXPECT_EQ(byId(scene().cloudEntry->GetId())->GetName(), "coaster.y3d");
}

TEST_F(HeldSave, anAnswerTheLibraryCannotWriteIsToldAndAskedAgainOnceItCan)
{
    closeTheTab();
    const Entry other = newVersionElsewhere();
    const std::string state = library->SavedFilePath("state").str('/');
    ASSERT_EQ(::chmod(state.c_str(), 0400), 0);

    gfx::AlertSink::takeRecords();
    gfx::AlertSink::pushAnswer(DesignScreen::ConflictReplace);
    watch();
    std::vector<gfx::AlertRecord> told = asked();
    ASSERT_EQ(told.size(), 2u) << "the answer that could not be kept was not told";
    EXPECT_EQ(told[1].message, said("msgHeldAnswerNotKept"));
    // Nothing changed, and the library page says when it tries again.
    EXPECT_TRUE(library->IsHeldSave(*byId(held->GetId())));
    EXPECT_FALSE(inBin(byId(other->GetId())));
    EXPECT_EQ(page().getStatus(), CloudLibraryPanel::Warning);
    EXPECT_TRUE(library->retryArmed && library->retryForSave);
    EXPECT_TRUE(window->save(kHeldSuite, "answer_not_kept.png"));
    // Not asked again while the library still cannot be written.
    watch();
    EXPECT_TRUE(asked().empty());

    // The disk takes writes again, and the library's timed retry comes through: asked again, and
    // the answer is carried out.
    ASSERT_EQ(::chmod(state.c_str(), 0600), 0);
    library->retryArmed = false;
    library->lastResult = 0;
    gfx::AlertSink::pushAnswer(DesignScreen::ConflictReplace);
    watch();
    told = asked();
    ASSERT_EQ(told.size(), 1u) << "not asked again once the library could be written";
    EXPECT_EQ(told[0].title, said("libraryChangedTitle"));
    EXPECT_FALSE(library->IsHeldSave(*byId(held->GetId())));
    EXPECT_TRUE(inBin(byId(other->GetId())));
    EXPECT_EQ(byId(held->GetId())->GetName(), "coaster.y3d");
}

}  // namespace heldsavestest
