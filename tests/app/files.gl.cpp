// Opening, importing and the recent-files list of the main window, on the real main UI file:
// opened files become named tabs that count as not saved, the recent list keeps fifteen resolved
// paths and shows them as stored, every file of a mixed selection arrives with a design going
// through the import-as window, and the start-up file names the first tab.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/IImportWizards.h"
#include "core/u3d.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/AlertSink.h"
#include "platform/Folders.h"
#include "shapes/SR3Dshapes.h"
#include "formats3d/archive/ZipArchive.h"
#include "panels/DynamicToolbar.h"
#include "panels/LithophaneImportWizard.h"
#include "panels/TrazioFileImportWizard.h"
#include "sui/Screen.h"
#include "sui/platform/NfdDialogs.h"
#include "tests/app/MainWindowKit.h"
#include "tests/support/StlWriter.h"

using apptest::MainWindow;

namespace {

// A tetrahedron of the given size as an ASCII PLY file (Z up, as the format is written).
std::string tetrahedronPly(float size)
{
    // A float goes through std::to_string with six decimals, so 12 becomes "12.000000" and the
    // corners are the origin and 12 along x, y and z. The faces wind counter-clockwise seen from
    // outside: 0 2 1, for example, has its normal along minus z, away from the solid.
    const std::string s = std::to_string(size);
    return "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
           "element face 4\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n" + s + " 0 0\n0 " + s + " 0\n0 0 " + s + "\n"
           "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
}

// A 3MF package holding one triangle-pair square of the given size, as its only build item.
std::string writeSquare3mf(t3dtest::TempDir& dir, const std::string& name, float size)
{
    const std::string s = std::to_string(size);
    // With size 16 the corners are (0,0,0), (16,0,0), (16,16,0) and (0,16,2). The last one is
    // lifted by 2, so the two triangles meeting on the diagonal 0-2 do not lie in one plane and
    // the mesh has some height. The width along x stays 16, which is what the opening test
    // measures.
    const std::string model = "<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources>"
                              "<object id=\"1\" type=\"model\"><mesh><vertices>"
                              "<vertex x=\"0\" y=\"0\" z=\"0\" /><vertex x=\"" + s + "\" y=\"0\" z=\"0\" />"
                              "<vertex x=\"" + s + "\" y=\"" + s + "\" z=\"0\" /><vertex x=\"0\" y=\"" + s
                              + "\" z=\"2\" /></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\" />"
                              "<triangle v1=\"0\" v2=\"2\" v3=\"3\" /></triangles></mesh></object>"
                              "</resources><build><item objectid=\"1\" /></build></model>";
    const std::string path = dir.file(name);
    std::string error;
    // An ASSERT_ here would return without a value, which a function returning a string does not
    // allow. After a failed write the path is returned all the same, and the test goes on with it.
    EXPECT_TRUE(ziparchive::writeArchive(path, { { "3D/3dmodel.model", model } }, error)) << error;
    return path;
}

}  // namespace

TEST(AppFiles, OpeningAnObjGivesANamedUnsavedTabAndARecentEntry)
{
    MainWindow w;
    ASSERT_TRUE(w.screen->uiLoaded());
    ASSERT_NE(w.tabs(), nullptr) << "the tab bar is registered and found";
    const std::string path = w.writeObj("bracket.obj");

    ASSERT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));

    // The window starts with one untitled scene, so two scenes mean that the file got a tab of its
    // own instead of filling the first one.
    EXPECT_EQ(w.canvas().sceneList().size(), 2u);
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1", "bracket" }));
    // A tab has two names: the inner one is the scene's id as text, which ties the tab to its
    // scene, and the other is the label on show. tabNames() above gives the labels.
    EXPECT_EQ(w.tabs()->getSelectedTabName(), std::to_string(w.scene().sceneId));
    EXPECT_EQ(w.scene().models.models.size(), 1u);
    // The path already carries the .y3d ending a save would use, although nothing was written yet.
    // The storage kind, not the path, tells whether the scene is stored.
    EXPECT_EQ(w.scene().storagePath.filename(), "bracket.y3d");
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE) << "an opened OBJ still has to be saved";
    ASSERT_EQ(w.settings->recentFiles.size(), 1u);
    // The expected value goes through the same absolute() and '/' form as the stored entry.
    // Comparing with the raw path would fail where the temporary folder is itself reached by a
    // link.
    EXPECT_EQ(w.settings->recentFiles.back(), filesystem::path(path).absolute().str('/'));
    EXPECT_EQ(w.recentMenuPaths(), w.settings->recentFiles);
    EXPECT_FALSE(w.screen->emptyListItem->isVisible());
}

TEST(AppFiles, AnUnreadableFileOpensNoTabAndStaysOutOfTheRecentList)
{
    MainWindow w;
    const std::string path = w.dir.write("broken.obj", "this is not a mesh\n");
    // The failed call must leave things as they were: one scene, an empty list, and the
    // placeholder item still showing in the recent menu.
    EXPECT_FALSE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    EXPECT_TRUE(w.settings->recentFiles.empty());
    EXPECT_TRUE(w.screen->emptyListItem->isVisible());
}

TEST(AppFiles, TwoFilesOfOneDialogShareOneTabThatKeepsItsDefaultName)
{
    MainWindow w;
    const std::string a = w.writeObj("a.obj"), b = w.writeObj("b.obj", 10.0f);
    // A scripted answer is "ok:" and then the chosen paths, one per line. It has to be pushed
    // before the dialog is asked for, because the call that shows the dialog takes it.
    sui::nfd::NfdScript::pushAnswer("ok:" + a + "\n" + b);
    w.screen->showOpenDialog(false);
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1", "Untitled2" }));
    EXPECT_EQ(w.scene().models.models.size(), 2u);
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
    // With two files there is no single name to take over, so the path stays the bare default
    // label, without folder or ending, and no recent entry is made.
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled2");
    EXPECT_TRUE(w.settings->recentFiles.empty());
}

TEST(AppFiles, AFileOfUnknownTypeIsReportedAndTheOthersStillOpen)
{
    MainWindow w;
    const std::string notes = w.dir.write("notes.txt", "hello"), part = w.writeObj("part.obj");
    // The unknown type comes first in the answer on purpose: the mesh after it opens only if the
    // import goes on past the file it refused.
    sui::nfd::NfdScript::pushAnswer("ok:" + notes + "\n" + part);
    w.screen->showOpenDialog(false);
    auto records = gfx::AlertSink::takeRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.front().message.find("not supported"), std::string::npos) << records.front().message;
    EXPECT_EQ(w.tabNames().back(), "part");
}

TEST(AppFiles, PlyAnd3mfFilesOpenByTheirExtensionAsNamedTabs)
{
    MainWindow w;
    // The ending is in capitals to show that the type is found whatever the case of the letters.
    // The label drops it just like a small one.
    const std::string ply = w.dir.write("pyramid.PLY", tetrahedronPly(12.0f));
    const std::string mf = writeSquare3mf(w.dir, "tile.3mf", 16.0f);
    // Each file gets a dialog of its own, since two files in one answer would share a tab with a
    // default name. The tile is opened last, so w.scene() below is the tile's scene.
    for (const std::string& path : { ply, mf }) {
        sui::nfd::NfdScript::pushAnswer("ok:" + path);
        w.screen->showOpenDialog(false);
    }
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "both types are supported";
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1", "pyramid", "tile" }));
    ASSERT_EQ(w.scene().models.models.size(), 1u);
    EXPECT_EQ(w.scene().storagePath.filename(), "tile.y3d");
    EXPECT_EQ(w.settings->recentFiles.size(), 2u);
    // The square read from the package stands on the bed at its size.
    bbox3d box;
    // The identity matrix leaves the meshes where they are, so the box is that of the mesh itself.
    // The scene has y upwards while the file has z upwards, so the lowest y is compared with the
    // bed at 0, and x runs over the 16 of the square.
    w.scene().models.models.front().calcBBoxFromMeshes(w.scene().pool, box, CIwFMat::g_Identity);
    EXPECT_NEAR(box.max.x - box.min.x, 16.0f, 1e-3f);
    EXPECT_NEAR(box.min.y, 0.0f, 1e-3f);

    // Merged into the current scene, the pyramid becomes a second model.
    sui::nfd::NfdScript::pushAnswer("ok:" + ply);
    // The argument true means a merge: the scene of the tile, still the current one, goes from one
    // model to two, and no answer to a question is needed.
    w.screen->showOpenDialog(true);
    EXPECT_EQ(w.scene().models.models.size(), 2u);
}

TEST(AppFiles, AnUnreadablePlyOr3mfIsReportedAndOpensNoTab)
{
    MainWindow w;
    // The header is sound but promises three vertices, while the body holds one line with two
    // numbers. This gets past the recognition of the format and fails in the data; the 3MF below
    // already fails as a package.
    const std::string ply = w.dir.write("broken.ply", "ply\nformat ascii 1.0\nelement vertex 3\nend_header\n1 2\n");
    const std::string mf = w.dir.write("broken.3mf", "not a zip");
    for (const std::string& path : { ply, mf }) {
        EXPECT_FALSE(w.screen->openSceneFromHD(path.c_str(), true, nullptr)) << path;
        // The records are taken inside the loop, which empties the sink, so each file is held to
        // exactly one alert. A reader and its caller both reporting the same failure would give
        // two.
        auto records = gfx::AlertSink::takeRecords();
        ASSERT_EQ(records.size(), 1u) << path;
        EXPECT_NE(records.front().message.find("could not be read"), std::string::npos) << records.front().message;
    }
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    EXPECT_TRUE(w.settings->recentFiles.empty());
}

TEST(AppFiles, MergingImportsIntoTheCurrentSceneAsOneUndoStep)
{
    MainWindow w;
    const std::string a = w.writeObj("a.obj");
    sui::nfd::NfdScript::pushAnswer("ok:" + a);
    w.screen->showOpenDialog(true);
    ASSERT_EQ(w.canvas().sceneList().size(), 1u) << "a merge opens no tab";
    EXPECT_EQ(w.scene().models.models.size(), 1u);
    // The merge changes a scene the user already has, so it must be possible to take it back.
    EXPECT_TRUE(w.scene().undoHistory.canUndo());
    auto requests = sui::nfd::NfdScript::takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Groups are separated by semicolons and the endings within a group by commas. The first group
    // joins all ten endings and eight groups follow, nine in all; the test of the filter names
    // counts on the same order.
    EXPECT_EQ(requests.front().filterList, "y3d,trazio,trazio3,obj,stl,ply,3mf,png,jpg,svg;y3d;trazio,trazio3;obj;stl;ply;3mf;png,jpg;svg");
    EXPECT_FALSE(requests.front().title.empty()) << "a merge dialog has its own title";
}

// The chooser's file-type filter reads as a name in the interface language ("Alle unterstützten
// Dateien"), and each group by its kind, never as the bare patterns "*.y3d *.trazio …".
TEST(AppFiles, TheOpenChoosersFiltersAreNamedInTheInterfaceLanguage)
{
    MainWindow w;
    for (const char* code : { "de", "jp", "en" }) {
        SCOPED_TRACE(code);
        // The language is changed before the dialog is asked for, and the expected titles are
        // looked up after it, so both sides use the same language in each pass.
        w.screen->changeLanguage(code);
        // Cancelling opens nothing, so the three passes can share one window while the request is
        // still recorded.
        sui::nfd::NfdScript::pushAnswer("cancel");
        w.screen->showOpenDialog(false);
        auto requests = sui::nfd::NfdScript::takeRequests();
        ASSERT_EQ(requests.size(), 1u);
        const std::vector<sui::nfd::FileFormat> filters = sui::nfd::openFilters(requests.front());
        ASSERT_EQ(filters.size(), 9u);
        EXPECT_EQ(filters[0].title, sui::Engine::translated("nfdAllSupported"));
        EXPECT_EQ(filters[0].extensions.size(), 10u) << "the first filter takes every supported file";
        // The index follows the order of the groups in the filter list: 0 is everything, 1 is y3d,
        // 2 the two trazio endings, and 7 the pictures.
        EXPECT_EQ(filters[2].title, sui::Engine::translated("nfdDesignFiles") + " (*.trazio *.trazio3)");
        EXPECT_EQ(filters[7].title, sui::Engine::translated("nfdImages") + " (*.png *.jpg)");
        for (const sui::nfd::FileFormat& f : filters) {
            // rfind with position 0 looks at the start of the title alone, so a pattern in
            // brackets after a name is allowed and a title that begins with a pattern is not. A
            // comma would mean that the raw filter list came through.
            EXPECT_NE(f.title.rfind("*.", 0), 0u) << f.title;
            EXPECT_EQ(f.title.find(','), std::string::npos) << f.title;
        }
    }
}

TEST(AppFiles, EveryChosenFileArrivesAndADesignAmongThemGoesThroughTheImportWindow)
{
    const std::string rect = "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='10'/></svg>";
    sui::TouchEvent release(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
    for (const char* answer : { "extrusion", "cancel" }) {
        SCOPED_TRACE(answer);
        // Each answer gets a fresh window, so the counts of tabs and models below start from the
        // same state in both passes.
        MainWindow w;
        auto* wizard = dynamic_cast<TrazioFileImportWizard*>(w.screen->trazioFileImportWizard.get());
        ASSERT_NE(wizard, nullptr) << "the import-as window is registered and made by the main screen";
        const std::string obj = w.writeObj("a.obj");
        const std::string svg = w.dir.write("logo.svg", rect);
        const std::string later = w.writeObj("later.obj", 10.0f);
        // The scene has no tab yet. It gets one when the first file arrives in it, and
        // isTemporaryScene tells the two states apart.
        SRscene* scene = w.screen->createTemporaryScene();
        ASSERT_NE(scene, nullptr);

        // The drawing stands between two meshes, so both the file before it and the file after it
        // are checked. The call returns -1 although two models have arrived, as the drawing still
        // waits for an answer.
        EXPECT_EQ(w.screen->importFiles(scene, { obj, svg, later }, 0, 0), -1);

        // The files before and after the drawing are in a tab already; the window asks about the drawing.
        EXPECT_TRUE(wizard->IsOpen());
        EXPECT_EQ(wizard->path, svg);
        EXPECT_EQ(wizard->fileType, file_types::FT_SVG);
        // The window remembers the scene the files went to, so its later answer adds to that tab
        // instead of opening another.
        EXPECT_EQ(wizard->targetScene(), scene);
        EXPECT_FALSE(w.screen->isTemporaryScene(scene)) << "the other files' tab";
        // The scenes are compared by address: the scene made above must itself have become the
        // current one, not a copy of it.
        ASSERT_EQ(&w.scene(), scene);
        EXPECT_EQ(w.tabNames().size(), 2u);
        EXPECT_EQ(scene->models.models.size(), 2u);

        if (std::string(answer) == "extrusion")
            wizard->onImportTrazioFileDialogExtrusionButtonPress(release);
        else
            wizard->onImportTrazioFileDialogCancelButtonPress(release);

        EXPECT_FALSE(wizard->IsOpen());
        EXPECT_EQ(w.tabNames().size(), 2u) << "the drawing joins the same tab";
        EXPECT_EQ(&w.scene(), scene);
        const bool made = std::string(answer) == "extrusion";
        // Two meshes are in the scene before the answer. The extrusion adds one, giving 3;
        // cancelling leaves 2, and it must not take the meshes away with the drawing.
        EXPECT_EQ(scene->models.models.size(), made ? 3u : 2u);
        if (made) {
            EXPECT_EQ(scene->models.getSelectedCount(), 1u) << "the drawing alone is the new selection";
        }
    }
}

// A file opened from the File menu whose import window asks what to make of it enters the recent
// list only once the window made something of it: never when it was cancelled or closed.
TEST(AppFiles, AFileOfAnImportWindowIsRecentOnlyOnceMade)
{
    const std::string rect = "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='10'/></svg>";
    sui::TouchEvent release(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
    // Each row is an answer, whether the file is a picture (which picks the window that asks), and
    // whether the file should end up in the recent list.
    const struct {
        const char* answer;
        bool image;
        bool recent;
    } cases[] = {
        { "extrusion", false, true },
        { "cancel", false, false },
        { "closed", false, false },
        { "flat lithophane", true, true },
        { "lithophane closed", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        MainWindow w;
        auto* designs = dynamic_cast<TrazioFileImportWizard*>(w.screen->trazioFileImportWizard.get());
        auto* images = dynamic_cast<LithophaneImportWizard*>(w.screen->lithophaneImportWizard.get());
        ASSERT_TRUE(designs && images);
        const std::string path = c.image ? w.dir.file("grey.png") : w.dir.write("logo.svg", rect);
        // The picture is copied into the test's own folder, so that the path given to the window,
        // and expected in the list, is that of the copy.
        if (c.image)
            std::filesystem::copy_file(t3dtest::fixture("cloudui/grey.png"), path);
        // The call reports success although no model exists yet: the opening of the question
        // window is enough for that. This is why its result alone cannot decide about the recent
        // entry.
        ASSERT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
        ASSERT_TRUE(c.image ? images->IsOpen() : designs->IsOpen());
        EXPECT_TRUE(w.settings->recentFiles.empty()) << "recent while its window still asks";
        const std::string answer = c.answer;
        if (answer == "extrusion")
            designs->onImportTrazioFileDialogExtrusionButtonPress(release);
        else if (answer == "cancel")
            designs->onImportTrazioFileDialogCancelButtonPress(release);
        else if (answer == "closed") {
            // Closing by hand is played as the close event sent to the window, then close()
            // itself. No button handler runs, so the window has to treat the question as
            // unanswered by itself.
            sui::WindowEvent closing(sui::EventCode::WindowClose);
            designs->dispatch(closing, sui::Event::AtTarget);
            designs->close();
        } else if (answer == "flat lithophane") {
            // The lithophane is made first and the window closed afterwards, so this row also
            // shows that closing after a finished import does not take the recent entry away
            // again.
            EXPECT_TRUE(images->importLithophane(LithophaneImport::LI_FLAT));
            images->close();
        } else {
            sui::WindowEvent closing(sui::EventCode::WindowClose);
            images->dispatch(closing, sui::Event::AtTarget);
            images->close();
        }
        if (c.recent) {
            ASSERT_EQ(w.settings->recentFiles.size(), 1u);
            EXPECT_EQ(w.settings->recentFiles.back(), filesystem::path(path).absolute().str('/'));
        } else {
            EXPECT_TRUE(w.settings->recentFiles.empty()) << "a file never opened is recent";
        }
    }
}

TEST(AppFiles, OneWindowAsksAtATimeSoALaterDesignOfTheSameCallIsMadeAtOnce)
{
    MainWindow w;
    auto* wizard = dynamic_cast<TrazioFileImportWizard*>(w.screen->trazioFileImportWizard.get());
    ASSERT_NE(wizard, nullptr);
    const std::string first = w.dir.write("first.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='10'/></svg>");
    const std::string second = w.dir.write("second.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='20' height='5'/></svg>");
    SRscene* scene = w.screen->createTemporaryScene();
    ASSERT_NE(scene, nullptr);

    // Both files would ask the same window. The first takes it, and the second, which cannot wait
    // for it, becomes a model at once: hence one model in the scene while the window still shows
    // the first path.
    EXPECT_EQ(w.screen->importFiles(scene, { first, second }, 0, 0), -1);

    EXPECT_TRUE(wizard->IsOpen());
    EXPECT_EQ(wizard->path, first);
    EXPECT_EQ(scene->models.models.size(), 1u) << "the second drawing as a plain extrusion";
    EXPECT_FALSE(w.screen->isTemporaryScene(scene));
    sui::TouchEvent release(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
    // The answer belongs to the first drawing, whatever was made in between, and takes the scene
    // from one model to two.
    wizard->onImportTrazioFileDialogCookieCutterButtonPress(release);
    EXPECT_EQ(scene->models.models.size(), 2u);
}

TEST(AppFiles, MergingAMeshAndADesignGivesOneUndoStepForEach)
{
    MainWindow w;
    auto* wizard = dynamic_cast<TrazioFileImportWizard*>(w.screen->trazioFileImportWizard.get());
    ASSERT_NE(wizard, nullptr);
    const std::string obj = w.writeObj("a.obj");
    const std::string svg = w.dir.write("logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='10'/></svg>");
    // The drawing comes before the mesh, so the mesh arrives only if the open question does not
    // hold up the rest of the selection.
    sui::nfd::NfdScript::pushAnswer("ok:" + svg + "\n" + obj);
    w.screen->showOpenDialog(true);

    ASSERT_TRUE(wizard->IsOpen());
    SRscene& scene = w.scene();
    EXPECT_EQ(w.canvas().sceneList().size(), 1u) << "a merge opens no tab";
    EXPECT_EQ(scene.models.models.size(), 1u) << "the mesh after the drawing arrived";
    // The cursor counts the steps now in effect: 1 for the mesh, and 2 once the window has made
    // its box. One step for both would make it impossible to take the box back alone.
    EXPECT_EQ(scene.undoHistory.cursor, 1);
    sui::TouchEvent release(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
    wizard->onImportTrazioFileDialogJewelleryBoxButtonPress(release);
    // A box may consist of several models, so their number is left open. What matters is that
    // together they make a single step, which the cursor shows.
    ASSERT_GT(scene.models.models.size(), 1u);
    EXPECT_EQ(scene.undoHistory.cursor, 2);

    // Undoing the box leaves the mesh; undoing again takes the mesh too.
    scene.undoHistory.undo(scene.models, unsigned(scene.sceneId), scene.pool);
    // modelCount() is used here and not the size of the list, because an undone model can stay in
    // the list marked as deleted. The flag of the first model then shows that the one left is the
    // mesh.
    EXPECT_EQ(scene.models.modelCount(), 1u);
    EXPECT_FALSE(scene.models.models.front().deleted) << "the mesh stays";
    scene.undoHistory.undo(scene.models, unsigned(scene.sceneId), scene.pool);
    EXPECT_EQ(scene.models.modelCount(), 0u);
}

TEST(AppFiles, TheSixteenthRecentFileDropsTheOldest)
{
    MainWindow w;
    std::vector<std::string> paths;
    // None of these files is written to disk. Adding an entry works from the path alone and does
    // not need the file to be there.
    for (int i = 0; i < 16; ++i)
        paths.push_back(w.dir.path() + "/model" + std::to_string(i) + ".y3d");
    for (const auto& p : paths)
        w.screen->addRecentFile(p.c_str());
    // Entries are stored oldest first. After sixteen additions model0 is gone, so the front is
    // paths[1] and the back is paths[15]; the menu shows them the other way round.
    ASSERT_EQ(w.settings->recentFiles.size(), 15u);
    EXPECT_EQ(w.settings->recentFiles.front(), filesystem::path(paths[1]).absolute().str('/'));
    // The menu lists the newest first.
    const std::vector<std::string> newestFirst(w.settings->recentFiles.rbegin(), w.settings->recentFiles.rend());
    EXPECT_EQ(w.recentMenuPaths(), newestFirst);
    EXPECT_EQ(w.recentMenuPaths().front(), filesystem::path(paths[15]).absolute().str('/'));

    // A path already in the list is not listed twice: it becomes the newest.
    w.screen->addRecentFile(paths[5].c_str());
    EXPECT_EQ(w.settings->recentFiles.size(), 15u);
    EXPECT_EQ(w.settings->recentFiles.back(), filesystem::path(paths[5]).absolute().str('/'));
    EXPECT_EQ(w.recentMenuPaths().front(), filesystem::path(paths[5]).absolute().str('/'));
    EXPECT_EQ(w.recentMenuPaths().size(), 15u);

    // The list reached the settings file.
    Y3DSettings reread { filesystem::path(w.shared) };
    reread.load();
    EXPECT_EQ(reread.recentFiles, w.settings->recentFiles);
}

// The recent-files menu shows a file's name and where it lies, not the whole path: the home
// folder written "~", a long folder cut in the middle with the last folders kept.
TEST(AppFiles, RecentFilesShowTheNameThenTheFolderShortened)
{
    // The home folder is handed in, so the labels do not depend on who runs the test.
    // "/home/miranda" begins with the same letters but is another folder: "~" may replace the home
    // folder only where the match ends at a separator or at the end of the path.
    const std::string home = "/home/mira";
    // The texts are UTF-8 bytes. A hex escape takes in as many hex digits as follow it, and "b" is
    // one, so the literal is split before "bung"; "rger" needs no split because "r" is not a hex
    // digit.
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        { "/home/mira/bracket.y3d", "bracket.y3d \xE2\x80\x94 ~" },
        { "/home/mira/Models/shelf/bracket.y3d", "bracket.y3d \xE2\x80\x94 ~/Models/shelf" },
        { "/home/miranda/cube.stl", "cube.stl \xE2\x80\x94 /home/miranda" },
        { "/srv/cube.obj", "cube.obj \xE2\x80\x94 /srv" },
        { "/cube.obj", "cube.obj \xE2\x80\x94 /" },
        { "/home/mira/Documents/Projects 2026/Workshop/Shelves/Brackets/left.y3d",
          "left.y3d \xE2\x80\x94 ~/\xE2\x80\xA6/Workshop/Shelves/Brackets" },
        { "/media/usb/archive/2019/customers/hansen/orders/parts/knob.y3d",
          "knob.y3d \xE2\x80\x94 /media/\xE2\x80\xA6/customers/hansen/orders/parts" },
        { "/media/a-folder-name-far-longer-than-the-menu-gives-a-folder/x/knob.y3d",
          "knob.y3d \xE2\x80\x94 /media/\xE2\x80\xA6/x" },
        { "/one-single-folder-name-far-longer-than-the-menu-gives-it/knob.y3d",
          "knob.y3d \xE2\x80\x94 /one-single-folder-name-far-longer-than-the-menu-gives-it" },
        { "/home/mira/\xC3\xBC" "bung/\xC3\xA4rger.y3d", "\xC3\xA4rger.y3d \xE2\x80\x94 ~/\xC3\xBC" "bung" },
    };
    // A cut folder keeps its first part and as many of the last ones as fit.
    // "/media/…/customers/hansen/orders/parts" has 38 characters and would have 43 with "2019"
    // kept. The last folder stays even when it is too long by itself, as the single long folder
    // shows.
    for (const Case& c : cases)
        EXPECT_EQ(DesignScreen::recentFileLabel(c.path, home), c.shown) << c.path;
}

TEST(AppFiles, TheRecentMenuShowsNamesAndOpensTheWholePath)
{
    MainWindow w;
    // A second folder allows two files of the same name, the case in which the name alone would
    // not tell two menu items apart.
    t3dtest::TempDir other;
    const std::string first = w.writeObj("bracket.obj");
    const std::string second = other.write("bracket.obj", apptest::boxObj(10.0f));
    w.screen->addRecentFile(first.c_str());
    w.screen->addRecentFile(second.c_str());
    const std::string home = platform::homeFolder();
    // This is a reversed copy, newest first as in the menu. It must be a copy: opening the older
    // file below reorders the stored list, while stored[1] has to go on naming that file.
    const std::vector<std::string> stored(w.settings->recentFiles.rbegin(), w.settings->recentFiles.rend());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(w.recentMenuPaths(), stored);
    EXPECT_EQ(w.recentMenuTexts(), (std::vector<std::string> { DesignScreen::recentFileLabel(stored[0], home),
                                                               DesignScreen::recentFileLabel(stored[1], home) }));
    for (const std::string& text : w.recentMenuTexts())
        EXPECT_EQ(text.rfind("bracket.obj \xE2\x80\x94 ", 0), 0u) << text;
    EXPECT_NE(w.recentMenuTexts()[0], w.recentMenuTexts()[1]) << "files of one name in two folders stay apart";

    // Choosing the older entry opens its own file.
    ASSERT_TRUE(sui::testkit::chooseMenuItem(*w.screen->openRecentMenu, stored[1]));
    EXPECT_EQ(w.tabNames().back(), "bracket");
    EXPECT_EQ(w.scene().models.models.size(), 1u);
    EXPECT_EQ(w.settings->recentFiles.back(), stored[1]) << "it became the newest";
}

TEST(AppFiles, ARecentFileGivenByALinkIsShownAndRemovedInItsStoredForm)
{
    MainWindow w;
    const std::string real = w.writeObj("real.obj");
    const std::string link = w.dir.path() + "/link.obj";
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);

    w.screen->addRecentFile(link.c_str());
    ASSERT_EQ(w.recentMenuPaths().size(), 1u);
    // The entry holds the file the link points to, so the same file reached by its own path and by
    // the link gives one entry.
    EXPECT_EQ(w.recentMenuPaths().front(), filesystem::path(real).absolute().str('/'));

    // Removal has to resolve the path in the same way as adding. Compared as given, "link.obj"
    // would not match the stored "real.obj", and the entry would stay.
    w.screen->removeRecentFile(link.c_str());
    EXPECT_TRUE(w.settings->recentFiles.empty());
    EXPECT_TRUE(w.recentMenuPaths().empty()) << "the item went with its entry";
    EXPECT_TRUE(w.screen->emptyListItem->isVisible());
}

TEST(AppFiles, ARecentFileThatIsGoneIsReportedAndLeavesTheList)
{
    // Told once, as not found, whatever reader the file's type has.
    for (const char* name : { "gone.obj", "gone.stl" }) {
        SCOPED_TRACE(name);
        MainWindow w;
        const std::string path = std::string(name).ends_with(".obj")
            ? w.writeObj(name)
            : t3dtest::writeBoxStl(w.dir.file(name), 20, 20, 20);
        // The file is opened while it still exists, which puts it in the list. It is then deleted,
        // so the menu item points at nothing when it is chosen.
        ASSERT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
        ASSERT_EQ(unlink(path.c_str()), 0);
        auto items = w.screen->openRecentMenu->getItems();
        std::shared_ptr<sui::PopupMenuItem> entry;
        // The placeholder stays among the menu's items even while it is hidden, so it is passed
        // over. The window opened one file, which leaves a single item to find.
        for (const auto& item : items)
            if (item != w.screen->emptyListItem)
                entry = item;
        ASSERT_NE(entry, nullptr);
        // Records left over from the opening are dropped, so that the count of one below is about
        // the choice from the menu.
        gfx::AlertSink::takeRecords();

        sui::MenuEvent event(sui::EventCode::MenuChosen);
        // The event holds a bare pointer to the item, and the handler takes that item out of the
        // menu. The shared pointer in entry keeps it alive until the handler returns.
        event.source = entry.get();
        entry->onSelected(event);

        auto records = gfx::AlertSink::takeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NE(records.front().message.find(name), std::string::npos) << records.front().message;
        EXPECT_TRUE(w.settings->recentFiles.empty());
        EXPECT_TRUE(w.recentMenuPaths().empty());
    }
}

TEST(AppFiles, TabLabelsComeFromTheLastComponentWithoutItsExtension)
{
    MainWindow w;
    struct Case {
        const char* path;
        const char* label;
    } cases[] = {
        { "/tmp/x/bracket.obj", "bracket" },
        { "/tmp/x/my.part.y3d", "my.part" },
        { "/tmp/x/.y3d", ".y3d" },
        { "/tmp/x/README", "README" },
    };
    for (const Case& c : cases) {
        // The last ending alone is cut, so "my.part.y3d" gives "my.part". In ".y3d" nothing stands
        // before the dot, and cutting there would leave an empty label, so the whole name is kept.
        w.screen->renameSelectedTab(filesystem::path(c.path));
        EXPECT_EQ(w.tabs()->getSelectedTabDisplayName(), c.label) << c.path;
    }
}

TEST(AppFiles, NoStartupFileNamesTheFirstSceneAfterItsTab)
{
    MainWindow w;
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1" }));
    // The scene's path is the same text as the tab's label, with no folder and no ending, because
    // no file stands behind it.
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled1");
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
}

TEST(AppFiles, AStartupObjFillsTheFirstTabWithoutEnteringTheRecentList)
{
    t3dtest::TempDir files;
    // The file must exist before the window is built, as the window reads it while starting. The
    // folder is declared first, so it also outlives the window.
    const std::string path = files.write("gear.obj", apptest::boxObj(30.0f));
    MainWindow w(path);
    // Unlike a file opened later, a start-up file goes into the scene that is already there, so
    // there is one scene and no "Untitled1" beside it.
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "gear" }));
    EXPECT_EQ(w.scene().models.models.size(), 1u);
    EXPECT_EQ(w.scene().storagePath.filename(), "gear.y3d");
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
    EXPECT_TRUE(w.settings->recentFiles.empty());
}

// A design or mesh given at start is shown selected, and the bottom bar offers that selection's
// tools at once, as it does for one opened later in a tab of its own.
TEST(AppFiles, AStartupFileShowsTheToolsOfItsSelection)
{
    t3dtest::TempDir files;
    const std::string starts[] = { t3dtest::fixture("formats3d/y3d/scene_plain.y3d"),
                                   files.write("gear.obj", apptest::boxObj(30.0f)) };
    for (const std::string& start : starts) {
        MainWindow w(start);
        ASSERT_EQ(w.openedFile, start);
        int textModel = -1;
        // The selection must not be empty before the toolbar is looked at, otherwise missing tools
        // would say nothing about the toolbar. The first argument is passed by reference and is
        // not used further here.
        ASSERT_GT(w.scene().models.getSelectionInfo(textModel), 0u) << start;
        auto* bar = w.widgets.findWidget<DynamicToolbar>("dynamicToolbar");
        ASSERT_NE(bar, nullptr);
        // The toolbar follows the selection while the interface runs, so some time has to pass
        // before its tools are read. visibleTools is a set of bits, and each tool is tested by its
        // own.
        sui::testkit::runFor(w.fixture, 100);
        EXPECT_NE(bar->visibleTools & DynamicToolbar::DIMENSIONS, 0u) << start;
        EXPECT_NE(bar->visibleTools & DynamicToolbar::ICON_BUTTONS, 0u) << start;
        const std::string shot = sui::testkit::outputDir("app_files") + "/started-" + filesystem::path(start).filename() + ".png";
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, shot));
    }
}

TEST(AppFiles, AStartupFileUnderAnotherNameCarriesThatName)
{
    t3dtest::TempDir files;
    const std::string path = files.write("download.tmp", apptest::boxObj(30.0f));
    // The second argument is the name to show. The file on disk ends in .tmp, which is no
    // supported type, so it is the given name that makes it readable as an OBJ as well as naming
    // the tab.
    MainWindow w(path, "Gift box.obj");
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Gift box" }));
    EXPECT_EQ(w.scene().models.models.size(), 1u);
    // The whole path is compared, not just its last part: the scene must not take over the folder
    // of the temporary file.
    EXPECT_EQ(w.scene().storagePath.str(), "Gift box.y3d");
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE);
}

TEST(AppFiles, AStartupFileThatCannotBeReadLeavesAnEmptyUntitledScene)
{
    t3dtest::TempDir files;
    const std::string path = files.write("empty.stl", "");
    MainWindow w(path);
    gfx::AlertSink::takeRecords();
    // An empty openedFile is how the window tells that the start-up file did not make it. The
    // scene is then the same as after a start without a file.
    EXPECT_TRUE(w.openedFile.empty());
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1" }));
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled1");
}

// A start-up file that cannot be read is reported in the main window once it is on screen, not on
// an empty screen before it; the report still comes, once, with the file's name.
TEST(AppFiles, AStartupFileThatCannotBeReadIsReportedOnceTheMainWindowShows)
{
    t3dtest::TempDir files;
    const std::string path = files.write("empty.stl", "");
    struct Shown {
        std::string message;
        bool mainWindowOnScreen = false;
    };
    std::vector<Shown> shown;
    // Alerts are merely recorded in a headless run unless this is switched on. The presenter below
    // then stands in for the user: it notes the state at the moment of the alert and answers with
    // the first button.
    gfx::AlertSink::setPresentHeadless(true);
    gfx::AlertSink::setPresenter([&shown](const gfx::AlertRequest& request) {
        const DesignScreen* screen = DesignScreen::current();
        // On screen means three things together: a current design screen exists, it is not hidden,
        // and at least one frame was drawn.
        shown.push_back({ request.message, screen && !screen->isHidden() && sui::engine().framesDrawn > 0 });
        return request.buttons.front().id;
    });
    {
        MainWindow w(path, nullptr, true, 0, 0, false);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The report comes some time after the start, so the interface is run in small steps until
        // it arrives. The limit of one minute makes a missing report fail the count below instead
        // of hanging the run.
        while (shown.empty() && std::chrono::steady_clock::now() < until) {
            sui::testkit::runFor(w.fixture, 20);
            sui::engine().step();
        }
        EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1" }));
    }
    // The presenter holds a reference to the local list and the sink is shared by all tests, so it
    // is removed before this test ends. The checks above are EXPECT_, which do not leave the
    // function early; the first ASSERT_ comes after the cleanup.
    gfx::AlertSink::setPresenter({});
    gfx::AlertSink::setPresentHeadless(false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].mainWindowOnScreen);
    EXPECT_NE(shown[0].message.find("empty.stl"), std::string::npos) << shown[0].message;
    EXPECT_NE(shown[0].message.find("could not be read"), std::string::npos) << shown[0].message;
}

// The vertices of the pool meshes added since `from`.
size_t verticesSince(size_t from)
{
    size_t count = 0;
    // The caller notes the length of the shared mesh pool beforehand and gets the vertices of what
    // came later. If nothing was added, the loop does not run and the result is 0.
    for (size_t i = from; i < meshes.meshList.size(); ++i)
        count += meshes.meshList[i].verts.size();
    return count;
}

TEST(AppFiles, AStartupDesignIsImportedAsTheKindItsWordNames)
{
    const std::string design = t3dtest::fixture("designformats/trazio/shapes-v4.trazio");
    size_t plainVertices = 0;
    {
        // The length is taken before the window is built, because the design is imported during
        // the start. It is taken again for the second window, so the meshes of the first do not
        // count there.
        const size_t before = meshes.meshList.size();
        MainWindow plain(design);
        EXPECT_EQ(plain.tabNames(), (std::vector<std::string> { "shapes-v4" }));
        ASSERT_FALSE(plain.scene().models.models.empty()) << "a design without a word is a plain extrusion";
        EXPECT_EQ(plain.scene().storagePath.filename(), "shapes-v4.y3d");
        EXPECT_EQ(plain.scene().storageKind, SRscene::STORAGE_NONE);
        plainVertices = verticesSince(before);
    }
    const size_t before = meshes.meshList.size();
    // The same argument that gave a file its shown name above is here the word for a kind. It must
    // not end up as the label, so the tab is still named after the file.
    MainWindow cutter(design, "cookiecutter");
    EXPECT_EQ(cutter.tabNames(), (std::vector<std::string> { "shapes-v4" }));
    ASSERT_FALSE(cutter.scene().models.models.empty());
    EXPECT_NE(verticesSince(before), plainVertices) << "a cookie cutter is another product than the extrusion";
}

namespace {

// The first scripted alert whose text holds every one of the given pieces, or "".
std::string alertWith(const std::vector<gfx::AlertRecord>& records, const std::vector<std::string>& pieces)
{
    for (const gfx::AlertRecord& r : records) {
        // The pieces must all be found in the same alert: a name in one and the reason in another
        // do not count. With no pieces at all the first record matches.
        bool all = true;
        for (const std::string& piece : pieces)
            all = all && r.message.find(piece) != std::string::npos;
        if (all)
            return r.message;
    }
    return std::string();
}

std::string allMessages(const std::vector<gfx::AlertRecord>& records)
{
    // One line is added per alert, so the result is "" exactly when there was none; even an alert
    // without text would leave a line break. Tests use it both as a failure text and to check that
    // nothing was said.
    std::string text;
    for (const gfx::AlertRecord& r : records)
        text += r.message + "\n";
    return text;
}

}  // namespace

// A damaged STL given on the command line opens no tab, and the alert names the file and says what
// is wrong with it.
TEST(AppFiles, ADamagedStlOnTheCommandLineSaysWhichFileAndWhy)
{
    t3dtest::TempDir files;
    // The first file has no facet at all, and the second breaks off inside the second vertex of
    // its first one. The two give different reasons, so the alert must tell an empty file from a
    // damaged one.
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        { "one-byte.stl", "x", "it holds no triangles" },
        { "cut-in-a-facet.stl", "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0",
          "it is damaged or cut short" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.write(c.name, c.bytes);
        gfx::AlertSink::takeRecords();
        MainWindow w(path);
        const auto records = gfx::AlertSink::takeRecords();
        EXPECT_NE(alertWith(records, { c.name, "could not be read", c.why }), "") << allMessages(records);
        EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1" }));
    }
}

// Damaged bytes read as numbers (a coordinate that is not a number, or one of 1e30 mm) never reach
// the scene, where they broke the view, the sizes shown and the bed checks: a file made only of
// them is refused, and one with sound parts too shows those and says it was read in part.
TEST(AppFiles, MeshesWithCoordinatesOutOfAllMeasureAreLeftOut)
{
    t3dtest::TempDir files;
    // The second value is an ordinary finite float, so a test for finite numbers alone would let
    // it through. Both kinds are needed to show that the size is checked too.
    const float nan = std::nanf(""), far = 1e30f;
    // The first facet is sound and the second has one odd coordinate. An STL is read as one mesh,
    // so that single corner costs the whole file, sound facet included.
    const auto facetsWith = [](float odd) {
        return std::vector<t3dtest::StlFacet> { t3dtest::facetOf({ 0, 0, 0 }, { 10, 0, 0 }, { 0, 10, 0 }),
                                                { {}, { { 0, 0, 0 }, { odd, 0, 0 }, { 0, 0, 10 } } } };
    };
    const std::string soundObj = "o sound\nv 0 0 0\nv 10 0 0\nv 0 10 0\nf 1 2 3\n";
    const struct {
        const char* name;
        std::function<void(const std::string&)> write;
        const char* said;
        const char* why;
        size_t models;
    } cases[] = {
        { "not-a-number.stl", [&](const std::string& p) { t3dtest::writeStlFacets(p, facetsWith(nan)); },
          "could not be read", "it is damaged or cut short", 0 },
        { "far-away.stl", [&](const std::string& p) { t3dtest::writeStlFacets(p, facetsWith(far)); },
          "could not be read", "it is damaged or cut short", 0 },
        { "half-sound.obj",
          [&](const std::string& p) {
              // OBJ vertices are numbered through the whole file, so the second object uses 4 5 6.
              // It is a mesh of its own and can be dropped while the first stays, giving one
              // model. The stream is a temporary, closed at the end of this statement and so
              // before the window reads the file.
              std::ofstream(p) << soundObj << "o damaged\nv 0 0 0\nv 1e30 0 0\nv 0 0 10\nf 4 5 6\n";
          },
          "Only part of", "it is not an OBJ file, or it is damaged", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.file(c.name);
        c.write(path);
        gfx::AlertSink::takeRecords();
        MainWindow w(path);
        const auto records = gfx::AlertSink::takeRecords();
        EXPECT_NE(alertWith(records, { c.name, c.said, c.why }), "") << allMessages(records);
        size_t shown = 0;
        for (const SR3DsceneModel& model : w.scene().models.models) {
            // Models marked as deleted are not counted as shown, but their boxes are checked all
            // the same. The sound triangle is 10 wide, far below the limit of 1000, while a
            // leftover 1e30 would be far above it.
            shown += model.deleted ? 0 : 1;
            for (const float extent : { model.box.max.x - model.box.min.x, model.box.max.y - model.box.min.y,
                                        model.box.max.z - model.box.min.z })
                EXPECT_TRUE(std::isfinite(extent) && extent < 1000.0f) << extent;
        }
        EXPECT_EQ(shown, c.models);
    }
}

// A scene file cut short after its meshes shows the meshes that were read, and says that only part
// of it could be read; one cut inside its header says that nothing could be.
TEST(AppFiles, AScenePartlyReadShowsWhatWasReadOrSaysNothingCouldBe)
{
    MainWindow w;
    // Two small boxes and a large finely divided one, written last: half the file holds the first
    // two meshes whole and the third in part.
    w.scene().addModel(SR3Dshapes::cuboid({ -30, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    w.scene().addModel(SR3Dshapes::cuboid({ 30, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 10, 0 }, { 10, 10, 10 }, 40, 0xff808080, false));
    ASSERT_EQ(w.scene().models.models.size(), 3u);
    std::string author;
    Y3Dfile writer;
    const std::string whole = w.dir.file("three.y3d");
    ASSERT_TRUE(writer.Y3Dexport(whole, &w.scene(), false, 1, author, 0));
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The third mesh must fill more than half of the file for the cut to fall inside it. This
    // guards that: with a small file the middle could lie in an earlier mesh, and the two whole
    // meshes expected below would be wrong.
    ASSERT_GT(bytes.size(), 100000u);

    const std::string half = w.dir.write("half.y3d", bytes.substr(0, bytes.size() / 2));
    gfx::AlertSink::takeRecords();
    ASSERT_TRUE(w.screen->openSceneFromHD(half.c_str(), true, nullptr));
    auto records = gfx::AlertSink::takeRecords();
    EXPECT_NE(alertWith(records, { "half.y3d", "Only part", "The 2 meshes" }), "") << allMessages(records);
    EXPECT_EQ(w.tabNames().back(), "half");
    // The file arrives as a single model with the meshes as its children. The unfinished third is
    // left out completely, not shown with the triangles it had.
    ASSERT_EQ(w.scene().models.models.size(), 1u);
    EXPECT_EQ(w.scene().models.models[0].children.size(), 2u) << "the two meshes read whole";

    const std::string head = w.dir.write("head.y3d", bytes.substr(0, 60));
    // The tab of the half file is already open, so the count is taken here, after it, and has to
    // stay the same when the next file fails.
    const size_t tabs = w.tabNames().size();
    EXPECT_FALSE(w.screen->openSceneFromHD(head.c_str(), true, nullptr));
    records = gfx::AlertSink::takeRecords();
    EXPECT_NE(alertWith(records, { "head.y3d", "could not be read", "cut short" }), "") << allMessages(records);
    EXPECT_EQ(w.tabNames().size(), tabs);
}

// An opened model is framed: a tall one is seen whole, top included.
TEST(AppFiles, AnOpenedModelIsFramedWhole)
{
    MainWindow w;
    w.settings->largeModelAction = 2;  // kept at its size, whatever the bed
    std::string tall;
    // The three bits of i choose the corner: 1 for x, 2 for y, 4 for z, so i = 5 is (30, 0, 30).
    // The tower is 160 high and 30 wide. The faces below count from 1, so their vertex n is the
    // corner i = n - 1.
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? 30.0f : 0.0f, y = (i & 2) ? 160.0f : 0.0f, z = (i & 4) ? 30.0f : 0.0f;
        tall += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    tall += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    const std::string tower = w.dir.write("tower.obj", tall);
    ASSERT_TRUE(w.screen->openSceneFromHD(tower.c_str(), true, nullptr));
    // The view moves to the model over some time. It must have come to rest, seen as a tweenState
    // of 0, or the corners would be measured in the middle of the movement.
    sui::testkit::runFor(w.fixture, 600);
    SRscene& scene = w.scene();
    ASSERT_EQ(scene.models.models.size(), 1u);
    EXPECT_EQ(scene.tweenState, 0);
    // The matrix is brought up to date before it is read for the projection below.
    scene.setSceneMatrix();
    const bbox3d& box = scene.models.models[0].box;
    // Entries 2 and 3 of the viewport are its width and height. Projected points are measured from
    // the middle of the view, so a corner is visible when its distance is below half of each.
    const float halfW = float(scene.viewport[2]) / 2, halfH = float(scene.viewport[3]) / 2;
    ASSERT_GT(halfH, 0.0f);
    for (int i = 0; i < 8; ++i) {
        const CIwFVec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                              (i & 4) ? box.max.z : box.min.z);
        const CIwFVec2 p = u3d::point3Dto2D(corner, SRscene::kReferenceDistance, scene.viewMatrix, false);
        EXPECT_LT(std::fabs(p.x), halfW) << "corner " << i;
        EXPECT_LT(std::fabs(p.y), halfH) << "corner " << i << " (the top is cut off)";
    }
}

// A design saved with no models (an empty plate kept in the library) is a sound file: every road
// that opens files shows it as an empty tab named after it, as saved; merged, it adds nothing and
// nothing is said.
TEST(AppFiles, ADesignSavedEmptyOpensAsAnEmptyTabNamedAfterIt)
{
    t3dtest::TempDir files;
    const std::string path = files.file("Empty plate.y3d");
    {
        // The writer and the window started on the file each have a scope of their own, so they
        // are closed before the window that tries the other ways of opening is made.
        MainWindow writer;
        ASSERT_TRUE(writer.scene().models.models.empty());
        std::string author;
        ASSERT_TRUE(Y3Dfile().Y3Dexport(path, &writer.scene(), false, 0, author, 0));
    }
    {
        MainWindow started(path);
        EXPECT_EQ(started.openedFile, path) << "the start-up file opened";
        EXPECT_EQ(started.tabNames(), (std::vector<std::string> { "Empty plate" }));
        // A scene file opened as it is counts as stored, unlike the meshes and designs above,
        // which have STORAGE_NONE. No model had to be converted, so there is nothing to save.
        EXPECT_EQ(started.scene().storageKind, SRscene::STORAGE_DISK);
        EXPECT_EQ(allMessages(gfx::AlertSink::takeRecords()), "");
    }
    MainWindow w;
    gfx::AlertSink::takeRecords();
    const struct Road {
        const char* name;
        bool recent;
        std::function<void()> open;
    } roads[] = {
        { "File > Open", true, [&] {
             sui::nfd::NfdScript::pushAnswer("ok:" + path);
             w.screen->showOpenDialog(false);
         } },
        { "a recent file", true, [&] { EXPECT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr)); } },
        { "the library", false, [&] {
             // The library names the scene after its entry, then imports into it.
             SRscene* scene = w.screen->createTemporaryScene();
             filesystem::path named(path);
             // The scene must have its name before the import, because the import gets only a path
             // and a shown name, and an empty file brings no model that could cause a naming
             // later.
             scene->setStorageFixingExtension(named, false);
             EXPECT_TRUE(w.screen->importFile(scene, path, "Empty plate.y3d", 0));
         } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The recent list is emptied for each way of opening. Otherwise the entry left by the one
        // before would hide whether this one adds its own, and for the library the list must stay
        // empty.
        w.settings->recentFiles.clear();
        // The three ways share one window and the tabs add up, so each is held to one more tab
        // than before it.
        const size_t tabs = w.tabNames().size();
        road.open();
        ASSERT_EQ(w.tabNames().size(), tabs + 1);
        EXPECT_EQ(w.tabNames().back(), "Empty plate");
        EXPECT_TRUE(w.scene().models.models.empty());
        EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_DISK);
        EXPECT_EQ(w.settings->recentFiles.size(), road.recent ? 1u : 0u);
        EXPECT_EQ(allMessages(gfx::AlertSink::takeRecords()), "");
    }

    // One model is put into the scene first, so that a merge that replaced the contents instead of
    // adding to them would show in the counts.
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    const size_t models = w.scene().models.models.size();
    const size_t records = w.scene().undoHistory.records.size();
    const size_t tabs = w.tabNames().size();
    sui::nfd::NfdScript::pushAnswer("ok:" + path);
    w.screen->showOpenDialog(true);
    EXPECT_EQ(w.scene().models.models.size(), models);
    // The number of records is compared, not whether undo is possible, so the check holds whatever
    // steps the scene already had.
    EXPECT_EQ(w.scene().undoHistory.records.size(), records) << "no undo step for nothing";
    EXPECT_EQ(w.tabNames().size(), tabs);
    EXPECT_EQ(allMessages(gfx::AlertSink::takeRecords()), "");

}
