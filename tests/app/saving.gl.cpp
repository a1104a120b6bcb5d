// Saving from the main window: native scene files under the chosen name (".y3d" added only when
// the name lacks it), exports that do not count as saving, selection-only saves that leave the
// scene unsaved, failed writes that report failure to whoever asked (the close question among
// them) and G-code copies that never leave a partial file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "cloud/CloudEntry.h"
#include "core/LongWork.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "scene/SceneAutosaver.h"
#include "model/SR3DsceneModelGroup.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Lang.h"
#include "tests/app/MainWindowKit.h"
#include "tests/support/Admesh.h"

using apptest::MainWindow;

namespace {

// The alert button ids of a Yes/No/Cancel question.
constexpr int kYesButton = 0;

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The top-level models a native scene file holds, read back by the file reader.
size_t modelsInFile(const std::string& path)
{
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string profile;
    Y3Dfile reader;
    reader.Y3Dimport(path, &pool, group, profile, 0);
    return reader.errors.empty() ? group.models.size() : 0;
}

// A main window whose current scene holds two boxes opened from one file list.
struct TwoModels : MainWindow {
    TwoModels()
    {
        const std::string a = writeObj("a.obj"), b = writeObj("b.obj", 10.0f);
        EXPECT_TRUE(screen->openSceneFromHD({ a, b }));
        EXPECT_EQ(scene().models.models.size(), 2u);
        EXPECT_TRUE(scene().undoHistory.isChanged());
    }
};

}  // namespace

TEST(AppSaving, TheChosenNameGetsTheNativeExtensionOnlyWhenItLacksIt)
{
    struct Case {
        const char* typed;
        const char* written;
        const char* label;
    } cases[] = {
        { "plain", "plain.y3d", "plain" },
        { "ends.", "ends.y3d", "ends" },
        { "notes.txt", "notes.txt.y3d", "notes.txt" },
        { "SHOUT.Y3D", "SHOUT.Y3D", "SHOUT" },
        { "model.y3d", "model.y3d", "model" },
    };
    for (const Case& c : cases) {
        TwoModels w;
        const std::string typed = w.dir.path() + "/" + c.typed, written = w.dir.path() + "/" + c.written;
        sui::nfd::NfdScript::pushAnswer("ok:" + typed);
        EXPECT_TRUE(w.screen->showSaveDialog(false)) << c.typed;
        EXPECT_TRUE(exists(written)) << c.written;
        EXPECT_EQ(modelsInFile(written), 2u) << c.written;
        EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_DISK);
        EXPECT_EQ(w.scene().storagePath.str(), written);
        EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), c.label);
        EXPECT_FALSE(w.scene().undoHistory.isChanged());
        EXPECT_EQ(w.settings->recentFiles.back(), filesystem::path(written).absolute().str('/'));
        auto requests = sui::nfd::NfdScript::takeRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().filterList, "y3d;obj;stl");
    }
}

// Recovery copies hold the user's designs: the autosave round and a scene's own autosave write
// them readable by the user alone, into a folder closed to others even where an earlier version
// left it open.
TEST(AppSaving, RecoveryCopiesAndTheirFolderAreTheUsersAlone)
{
    TwoModels w;
    const std::string folder = w.screen->getDataFolder() + "/autosaves";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const mode_t saved = umask(022);
    w.canvas().autosaveChangedScenes();
    if (SceneAutosaver* writer = w.canvas().autosaveWriter())
        writer->finish();
    // A copy of its own beside the round's, not in its place.
    w.scene().autosaveStamp.clear();
    w.scene().autosavePath.clear();
    ASSERT_TRUE(w.scene().autosave("Second copy"));
    umask(saved);
    auto modeOf = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    EXPECT_EQ(modeOf(folder), 0700) << std::oct << modeOf(folder);
    size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".y3d")
            continue;
        ++copies;
        EXPECT_EQ(modeOf(entry.path().string()), 0600) << entry.path() << " " << std::oct << modeOf(entry.path().string());
    }
    EXPECT_EQ(copies, 2u) << "the round's copy and the scene's own";
}

TEST(AppSaving, AFailedWriteReportsFailureAndChangesNothing)
{
    TwoModels w;
    const filesystem::path before = w.scene().storagePath;
    const std::string label = w.tabs()->getSelectedTabDisplayName();
    sui::nfd::NfdScript::pushAnswer("ok:" + w.dir.path() + "/no such folder/scene.y3d");
    gfx::AlertSink::takeRecords();

    EXPECT_FALSE(w.screen->showSaveDialog(false)) << "a write that did not happen is no save";

    auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().title, "Save as");
    EXPECT_NE(records.front().message.find("could not be saved"), std::string::npos);
    EXPECT_EQ(w.scene().storagePath, before);
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
    EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), label);
    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    EXPECT_TRUE(w.settings->recentFiles.empty());
}

TEST(AppSaving, ACancelledDialogSavesNothing)
{
    TwoModels w;
    sui::nfd::NfdScript::pushAnswer("cancel");
    EXPECT_FALSE(w.screen->showSaveDialog(false));
    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
}

TEST(AppSaving, SavingTheSelectionLeavesTheSceneUnsaved)
{
    TwoModels w;
    w.scene().models.clearSelections();
    w.scene().models.models.front().selected = 1;
    const filesystem::path before = w.scene().storagePath;
    const std::string target = w.dir.path() + "/part.y3d";
    sui::nfd::NfdScript::pushAnswer("ok:" + target);

    EXPECT_TRUE(w.screen->showSaveDialog(true));

    EXPECT_EQ(modelsInFile(target), 1u) << "only the selected model is written";
    EXPECT_TRUE(w.scene().undoHistory.isChanged()) << "the rest of the scene is still unsaved: quitting must ask";
    EXPECT_EQ(w.scene().storagePath, before);
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
    EXPECT_NE(w.tabs()->getSelectedTabDisplayName(), "part");
    EXPECT_EQ(w.settings->recentFiles.back(), filesystem::path(target).absolute().str('/'));
}

TEST(AppSaving, ExportsWriteTheFileButDoNotSaveTheScene)
{
    TwoModels w;
    const std::string stl = w.dir.path() + "/print.stl", obj = w.dir.path() + "/mesh.obj";
    sui::nfd::NfdScript::pushAnswer("ok:" + stl);
    EXPECT_FALSE(w.screen->showSaveDialog(false));
    sui::nfd::NfdScript::pushAnswer("ok:" + obj);
    EXPECT_FALSE(w.screen->showSaveDialog(false));

    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
    EXPECT_TRUE(w.settings->recentFiles.empty());
    EXPECT_TRUE(exists(obj));
    ASSERT_TRUE(exists(stl));
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.facets, 24) << "two boxes of twelve triangles";
    EXPECT_EQ(report.parts, 2);
    EXPECT_NEAR(report.volume, 20.0 * 20 * 20 + 10.0 * 10 * 10, 1.0);
}

TEST(AppSaving, SaveWritesASceneFromDiskInPlaceWithoutADialog)
{
    TwoModels w;
    const std::string target = w.dir.path() + "/kept.y3d";
    sui::nfd::NfdScript::pushAnswer("ok:" + target);
    ASSERT_TRUE(w.screen->showSaveDialog(false));
    sui::nfd::NfdScript::takeRequests();
    w.scene().models.models.pop_back();
    w.scene().undoHistory.setChanged(true);

    EXPECT_TRUE(w.screen->saveCurrentScene());

    EXPECT_TRUE(sui::nfd::NfdScript::takeRequests().empty());
    EXPECT_EQ(modelsInFile(target), 1u);
    EXPECT_FALSE(w.scene().undoHistory.isChanged());
}

TEST(AppSaving, ATabWhoseSaveFailsStaysOpen)
{
    TwoModels w;
    const int16_t id = w.scene().sceneId;
    // "Save" in the close question, then a place that cannot be written.
    gfx::AlertSink::pushAnswer(kYesButton);
    sui::nfd::NfdScript::pushAnswer("ok:" + w.dir.path() + "/missing/x.y3d");

    w.tabs()->closeCurrentTab();

    EXPECT_EQ(w.canvas().sceneList().size(), 2u);
    EXPECT_EQ(w.scene().sceneId, id);
    EXPECT_EQ(w.tabNames().size(), 2u);

    // Saved this time: the tab closes and the remaining one is selected.
    gfx::AlertSink::pushAnswer(kYesButton);
    sui::nfd::NfdScript::pushAnswer("ok:" + w.dir.path() + "/x.y3d");
    w.tabs()->closeCurrentTab();
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1" }));
    EXPECT_TRUE(exists(w.dir.path() + "/x.y3d"));
}

TEST(AppSaving, QuitStopsWhenTheSaveItAskedForFails)
{
    TwoModels w;
    gfx::AlertSink::pushAnswer(kYesButton);
    sui::nfd::NfdScript::pushAnswer("ok:" + w.dir.path() + "/missing/x.y3d");
    gfx::AlertSink::takeRecords();
    w.choose(w.screen->fileMenu, "Quit");
    EXPECT_FALSE(sui::engine().quit) << "the work would be lost";
    auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 2u) << "the save question, then the failed write";
    EXPECT_NE(records.back().message.find("could not be saved"), std::string::npos);
}

// A scene never saved that holds nothing (a cube added and deleted again) has nothing to lose:
// quitting asks nothing about it.
TEST(AppSaving, AnEmptiedUntitledSceneIsNotOfferedForSaving)
{
    MainWindow w;
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    w.scene().selectAll(true);
    w.scene().deleteSelections(nullptr);
    ASSERT_TRUE(w.scene().undoHistory.isChanged());
    gfx::AlertSink::takeRecords();
    w.choose(w.screen->fileMenu, "Quit");
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "a question about an empty scene";
    EXPECT_TRUE(sui::engine().quit);
}

TEST(AppSaving, GcodeIsCopiedWholeOrNotAtAll)
{
    MainWindow w;
    std::string gcode;
    for (int i = 0; i < 500; ++i)
        gcode += "G1 X" + std::to_string(i) + " Y" + std::to_string(i * 2) + " E0.05\n";
    const std::string source = w.dir.write("prepared.gcode", gcode);

    const std::string target = w.dir.path() + "/out.gcode";
    sui::nfd::NfdScript::pushAnswer("ok:" + target);
    EXPECT_TRUE(w.screen->showSaveDialogGcode(source));
    EXPECT_EQ(t3dtest::TempDir::read(target), gcode);
    auto requests = sui::nfd::NfdScript::takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().filterList, "gcode");

    const std::string unwritable = w.dir.path() + "/no such folder/out.gcode";
    sui::nfd::NfdScript::pushAnswer("ok:" + unwritable);
    EXPECT_FALSE(w.screen->showSaveDialogGcode(source));
    EXPECT_FALSE(exists(unwritable));

    sui::nfd::NfdScript::pushAnswer("ok:" + w.dir.path() + "/other.gcode");
    EXPECT_FALSE(w.screen->showSaveDialogGcode(w.dir.path() + "/missing.gcode"));
    EXPECT_FALSE(exists(w.dir.path() + "/other.gcode"));

    sui::nfd::NfdScript::pushAnswer("cancel");
    EXPECT_FALSE(w.screen->showSaveDialogGcode(source));
}

namespace {

// Stands in for the progress dialog while `write` runs: waits for the work, or cancels it before
// its first byte (the work is held until the cancel comes). Returns how often it was shown.
int presentWhile(bool cancel, const std::string& subject, const std::function<void()>& write)
{
    int calls = 0;
    LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
        ++calls;
        EXPECT_EQ(state->subject, subject);
        if (cancel) {
            state->cancelRequested = true;
            return false;
        }
        while (!state->finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    });
    if (cancel)
        setenv("T3D_SLOW_WORK_MS", "600000", 1);
    write();
    EXPECT_TRUE(LongWork::waitIdle(60000));
    unsetenv("T3D_SLOW_WORK_MS");
    LongWork::setPresenter({});
    return calls;
}

}  // namespace

// Saved scenes and copied G-code reach the disk on the long-work worker; a cancel leaves an earlier
// file as it was, says nothing, and leaves the scene unsaved.
TEST(AppSaving, FilesAreWrittenOnTheWorkerAndACancelKeepsTheEarlierFile)
{
    MainWindow w;
    const std::string source = w.dir.write("prepared.gcode", "G28\nG1 X10 Y10 E0.5\n");
    const std::string gcode = w.dir.write("out.gcode", "earlier");
    const std::string scene = w.dir.write("kept.y3d", "earlier");
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    w.scene().undoHistory.setChanged(true);
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        EXPECT_EQ(presentWhile(cancel, "out.gcode", [&] {
            sui::nfd::NfdScript::pushAnswer("ok:" + gcode);
            EXPECT_EQ(w.screen->showSaveDialogGcode(source), !cancel);
        }), 1);
        EXPECT_EQ(t3dtest::TempDir::read(gcode), cancel ? std::string("earlier") : t3dtest::TempDir::read(source));

        EXPECT_EQ(presentWhile(cancel, "kept.y3d",
                               [&] { EXPECT_EQ(w.screen->saveFileToHD(scene.c_str(), false), !cancel); }),
                  1);
        EXPECT_EQ(w.scene().undoHistory.isChanged(), cancel);
        if (cancel) {
            EXPECT_EQ(t3dtest::TempDir::read(scene), "earlier");
            EXPECT_TRUE(w.settings->recentFiles.empty());
        } else {
            Y3Dfile reader;
            SR3DmeshPool pool;
            SR3DsceneModelGroup models;
            std::string ini;
            reader.Y3Dimport(scene, &pool, models, ini, 0);
            EXPECT_TRUE(reader.errors.empty());
            EXPECT_EQ(models.models.size(), 1u) << "the saved file reads back whole";
        }
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    }
}

// Exports are flattened and written on the long-work worker from a copy of the scene: the file
// holds the whole scene, and a cancel leaves an earlier file as it was.
TEST(AppSaving, ExportsAreMadeOnTheWorkerAndACancelKeepsTheEarlierFile)
{
    MainWindow w;
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    const struct {
        const char* name;
        bool obj;
    } kinds[] = { { "box.stl", false }, { "box.obj", true } };
    for (const auto& kind : kinds) {
        for (const bool cancel : { true, false }) {
            SCOPED_TRACE(std::string(kind.name) + (cancel ? " cancelled" : " waited for"));
            const std::string path = w.dir.write(kind.name, "earlier");
            EXPECT_EQ(presentWhile(cancel, kind.name,
                                   [&] {
                                       const LongWork::Written written = w.scene().exportFile(path, kind.obj, false);
                                       EXPECT_EQ(written, cancel ? LongWork::Written::Cancelled : LongWork::Written::Whole);
                                   }),
                      1);
            const std::string bytes = t3dtest::TempDir::read(path);
            if (cancel) {
                EXPECT_EQ(bytes, "earlier");
            } else if (kind.obj) {
                EXPECT_NE(bytes.find("\nf "), std::string::npos) << "the box's faces";
            } else {
                EXPECT_EQ(bytes.size(), 84u + 12u * 50u) << "the box's twelve triangles";
            }
        }
    }
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

// Saving to the library writes the scene to a scratch file first: its progress names the design by
// the name the user gave it in the library, under a translated title, never the scratch file.
TEST(AppSaving, TheLibrarySaveProgressNamesTheDesignInWords)
{
    TwoModels w;
    std::string title, subject;
    LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
        title = state->title;
        subject = state->subject;
        while (!state->finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    });
    // No account is signed in: the scene is written, then the library refuses it.
    EXPECT_FALSE(w.screen->saveCurrentSceneToCloud(std::make_shared<CloudRootEntry>(), "Birdhouse roof", false, false));
    EXPECT_TRUE(LongWork::waitIdle(60000));
    LongWork::setPresenter({});
    EXPECT_EQ(subject, "Birdhouse roof");
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(title, lang->key("workWritingFile"));
    EXPECT_NE(title, "workWritingFile");
}
