// Mesh files read on a worker: what arrives equals what the reader makes in place, the texture an
// OBJ file names is loaded into the application's pool (and shown) on the main thread, and a
// cancelled read leaves the scene, its undo history and the tabs as they were.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/MeshFileWork.h"
#include "core/LongWork.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/CIwTexture.h"
#include "shapes/SR3Dshapes.h"
#include "tests/app/MainWindowKit.h"
#include "tests/support/StlWriter.h"

using apptest::MainWindow;

namespace {

// Waits for the worker as the progress dialog would, without a window; answers Cancel on demand.
struct MeshworkWaitingPresenter {
    // Installs itself as the presenter for as long as it lives. The callback holds `this`, so the
    // object must stay where it was made and must not be copied.
    MeshworkWaitingPresenter()
    {
        LongWork::setPresenter([this](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            title = state->title;
            subject = state->subject;
            // False means Cancel and is answered at once, while the worker may still be busy, so
            // tests that cancel call LongWork::waitIdle before they look at the result. `calls` is
            // already counted up: with `cancelFrom` 2, the first wait runs to its end and the
            // second is cancelled.
            if (cancel || (cancelFrom > 0 && calls >= cancelFrom))
                return false;
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
    }
    // Runs before the members go, so the callback never sees them destroyed.
    ~MeshworkWaitingPresenter() { LongWork::setPresenter({}); }
    int calls { 0 };
    bool cancel { false };
    int cancelFrom { 0 };  // when above 0, the wait of that call and every later one is cancelled
    std::string title;
    std::string subject;
};

// A corner at the origin and one at distance `s` on each axis. The four faces are wound so that
// they look outwards and close the solid.
std::string meshworkTetrahedronPly(float s)
{
    return "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
           "element face 4\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n"
        + std::to_string(s) + " 0 0\n0 " + std::to_string(s) + " 0\n0 0 " + std::to_string(s)
        + "\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
}

// A cube from 0 to `s`. Corners 0 to 3 lie at z = 0 and 4 to 7 above them; each side is two
// triangles wound to face outwards, 12 in all. The file lies in `dir` and goes with it.
std::string writeStlBox(t3dtest::TempDir& dir, const std::string& name, float s)
{
    const CIwFVec3 p[8] = { { 0, 0, 0 }, { s, 0, 0 }, { s, s, 0 }, { 0, s, 0 },
                            { 0, 0, s }, { s, 0, s }, { s, s, s }, { 0, s, s } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    std::vector<t3dtest::StlFacet> facets;
    for (const auto& f : faces)
        facets.push_back(t3dtest::facetOf(p[f[0]], p[f[1]], p[f[2]]));
    const std::string path = dir.file(name);
    t3dtest::writeStlFacets(path, facets);
    return path;
}

struct Arrival {
    size_t models;
    size_t meshes;
    size_t triangles;
};

// What one file brings into a fresh tab of its own.
Arrival openIn(MainWindow& w, const std::string& path)
{
    SRscene* scene = w.screen->createTemporaryScene();
    // The pool may already hold meshes, so only those behind this mark are counted as the file's.
    const size_t before = scene->pool->meshList.size();
    w.screen->importFiles(scene, { path }, 0, 0);
    Arrival a { scene->models.models.size(), scene->pool->meshList.size() - before, 0 };
    // Three indices make a triangle: the 36 of a box give 12.
    for (size_t i = before; i < scene->pool->meshList.size(); ++i)
        a.triangles += scene->pool->meshList[i].indices.size() / 3;
    // The counts are taken before this, as the scene must not be touched afterwards.
    w.screen->discardTemporaryScene(scene);
    return a;
}

}  // namespace

TEST(AppMeshWork, aMeshFileReadOnTheWorkerEqualsTheOneReadInPlace)
{
    MainWindow w;
    const std::string files[] = {
        w.writeObj("box.obj"),
        writeStlBox(w.dir, "box.stl", 20.0f),
        w.dir.write("pyramid.ply", meshworkTetrahedronPly(12.0f)),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        // No presenter is installed at this point, and that is what makes the read happen in
        // place. The order of the two reads therefore matters.
        const Arrival inPlace = openIn(w, path);
        // Lives to the end of the pass, so the next file is again read in place first.
        MeshworkWaitingPresenter presenter;
        const Arrival onWorker = openIn(w, path);
        EXPECT_EQ(presenter.calls, 1) << "the file was read through the long-work road";
        EXPECT_EQ(presenter.title, "Reading the file…");
        EXPECT_EQ(presenter.subject, filesystem::path(path).filename());
        EXPECT_EQ(onWorker.models, 1u);
        EXPECT_EQ(onWorker.models, inPlace.models);
        EXPECT_EQ(onWorker.meshes, inPlace.meshes);
        EXPECT_EQ(onWorker.triangles, inPlace.triangles);
        // Without this, two reads that both brought nothing would count as equal.
        EXPECT_GT(onWorker.triangles, 0u);
    }
}

TEST(AppMeshWork, aDamagedFileReadOnTheWorkerIsReportedOnTheMainThread)
{
    MainWindow w;
    // The header promises three vertices, but the data end after two numbers.
    const std::string path = w.dir.write("broken.ply", "ply\nformat ascii 1.0\nelement vertex 3\nend_header\n1 2\n");
    MeshworkWaitingPresenter presenter;
    EXPECT_FALSE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
    const auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records.front().message.find("could not be read"), std::string::npos) << records.front().message;
    // Only the tab the window started with is left: the failed file got none.
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
}

TEST(AppMeshWork, aMeshFileThatCannotBeOpenedIsToldAsSuch)
{
    MainWindow w;
    // None of these is ever written. There is one name for each file type, so that every reader
    // has to tell the same story.
    for (const char* name : { "gone.obj", "gone.stl", "gone.ply", "gone.3mf" }) {
        SCOPED_TRACE(name);
        MeshworkWaitingPresenter presenter;
        EXPECT_FALSE(w.screen->openSceneFromHD(w.dir.file(name).c_str(), true, nullptr));
        const auto records = gfx::AlertSink::takeRecords();
        EXPECT_EQ(records.size(), 1u) << "the user is told once";
        // Goes on with the next file type, as front() of an empty list is undefined.
        if (records.empty())
            continue;
        EXPECT_NE(records.front().message.find(std::string(name) + " could not be read: the file cannot be opened."),
                  std::string::npos)
            << records.front().message;
        EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    }
}

// A file named without a folder (a command line run beside it) is the one in the working folder.
TEST(AppMeshWork, aBareFileNameOpensTheFileInTheWorkingFolder)
{
    MainWindow w;
    w.writeObj("box.obj");
    // The working folder belongs to the whole process, so it is kept here and put back before the
    // results are checked. A failed ASSERT would otherwise leave the later tests in a folder that
    // goes away.
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(w.dir.path().c_str()), 0);
    const Arrival arrived = openIn(w, "box.obj");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    EXPECT_EQ(arrived.models, 1u);
    EXPECT_EQ(arrived.triangles, 12u);
}

TEST(AppMeshWork, theTextureOfAnObjReadOnTheWorkerIsLoadedAndShownOnTheMainThread)
{
    MainWindow w;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 200, 40, 40, 255));
    ASSERT_EQ(IMG_SavePNG(image, w.dir.file("skin.png").c_str()), 0);
    SDL_FreeSurface(image);
    // The OBJ names this file, and this file the image, without any folder: each must be looked
    // for beside the file that names it.
    w.dir.write("skin.mtl", "newmtl Skin\nKd 1 1 1\nmap_Kd skin.png\n");
    // A square of two triangles over four shared corners, each with a texture coordinate.
    const std::string obj = w.dir.write("tile.obj", "mtllib skin.mtl\nv 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\n"
                                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Skin\n"
                                                    "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
    SR3DmeshPool& pool = *w.scene().pool;
    const size_t texturesBefore = pool.textures.size();
    const size_t meshesBefore = pool.meshList.size();
    MeshworkWaitingPresenter presenter;
    // The answer is queued before the dialog is asked for and stands in for the user's choice.
    sui::nfd::NfdScript::pushAnswer("ok:" + obj);
    w.screen->showOpenDialog(true);
    ASSERT_EQ(presenter.calls, 1);
    // An ASSERT, because the next lines read the last texture and rely on it being the new one.
    ASSERT_EQ(pool.textures.size(), texturesBefore + 1) << "the texture joined the application's pool";
    EXPECT_TRUE(pool.textures.back()->HasTexels());
    EXPECT_TRUE(pool.textures.back()->IsUploaded()) << "uploaded on the main thread, where the GL context is";
    ASSERT_GT(pool.meshList.size(), meshesBefore);
    // The new texture stands behind those already there, so with n before it its index is n. An
    // index counted within the file alone would name the wrong texture as soon as the pool holds
    // others.
    EXPECT_EQ(pool.meshList.back().material.textureIndex, int32_t(texturesBefore));
    EXPECT_EQ(pool.meshList.back().material.textureName, "skin.png");
}

TEST(AppMeshWork, aCancelledReadLeavesTheSceneAndTheTabsAsTheyWere)
{
    MainWindow w;
    const std::string stl = writeStlBox(w.dir, "big.stl", 30.0f);
    SRscene& scene = w.scene();
    const size_t models = scene.models.models.size();
    const int32_t cursor = scene.undoHistory.cursor;
    MeshworkWaitingPresenter presenter;
    presenter.cancel = true;

    // Merged into the current scene: nothing joins it, no undo step is made.
    sui::nfd::NfdScript::pushAnswer("ok:" + stl);
    w.screen->showOpenDialog(true);
    // The read did start and was refused; the scene is not unchanged merely because nothing was
    // tried.
    EXPECT_EQ(presenter.calls, 1);
    // Opened as a tab of its own: no tab, no recent entry, no message.
    EXPECT_FALSE(w.screen->openSceneFromHD(stl.c_str(), true, nullptr));
    EXPECT_EQ(presenter.calls, 2);
    // The cancelled worker may still be reading. Once it is idle, a few turns are run so that
    // anything it handed over late would show in the checks below.
    ASSERT_TRUE(LongWork::waitIdle(60000));
    sui::testkit::runFor(w.fixture, 50);
    EXPECT_EQ(scene.models.models.size(), models);
    EXPECT_EQ(scene.undoHistory.cursor, cursor);
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    EXPECT_TRUE(w.settings->recentFiles.empty());
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST(AppMeshWork, aPoolThatRefusesAMeshKeepsNoneOfTheFile)
{
    // `staged` plays the pool filled from a file and `into` the one that receives it.
    SR3DmeshPool staged, into;
    SR3Dmesh good;
    good.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    good.indices = { 0, 1, 2 };
    good.box.bboxFromVerts(good.verts);
    ASSERT_TRUE(staged.appendMesh(good));
    SR3Dmesh bad = good;
    // Put into the list directly and not through appendMesh, so that the bad indices are there for
    // moveInto to find.
    staged.meshList.push_back(bad);
    staged.meshList.back().indices = { 0, 1, 7 };  // names a corner the mesh does not have
    const size_t before = into.meshList.size();
    EXPECT_FALSE(meshwork::moveInto(staged, into));
    // The good mesh comes first and would fit, so an unchanged length shows that the move is all
    // or nothing.
    EXPECT_EQ(into.meshList.size(), before);
}

TEST(AppMeshWork, aSceneFileReadOnTheWorkerBringsItsModelsAndTextsAsTheReadInPlaceDoes)
{
    MainWindow w;
    w.scene().addModel(SR3Dshapes::cuboid({ -30, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    w.scene().createText3D("Hi", 0, nullptr);
    ASSERT_EQ(w.scene().models.models.size(), 2u);
    // With no letters there would be no text to compare between the two reads.
    ASSERT_FALSE(w.scene().models.models[1].text.letters.empty()) << "the test needs a font";
    std::string author;
    const std::string path = w.dir.file("two.y3d");
    ASSERT_TRUE(Y3Dfile().Y3Dexport(path, &w.scene(), false, 0, author, 0));

    // Opens the file and describes each model of the scene that is then current by type, font,
    // number of letters and width. The width is cut to whole units, so the comparison does not
    // hang on the last digits of a float.
    const auto openAndDescribe = [&] {
        EXPECT_TRUE(w.screen->openSceneFromHD(path.c_str(), false, nullptr));
        std::vector<std::string> seen;
        for (SR3DsceneModel& model : w.scene().models.models) {
            bbox3d box;
            model.calcBBoxFromMeshes(w.scene().pool, box, CIwFMat::g_Identity);
            seen.push_back(std::to_string(int(model.modelType)) + " " + model.text.font + " "
                           + std::to_string(model.text.letters.size()) + " " + std::to_string(int(box.max.x - box.min.x)));
        }
        return seen;
    };
    // Read before the presenter exists and therefore in place. It is the measure for the second
    // read.
    const std::vector<std::string> inPlace = openAndDescribe();
    MeshworkWaitingPresenter presenter;
    const std::vector<std::string> onWorker = openAndDescribe();
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.subject, "two.y3d");
    EXPECT_EQ(onWorker, inPlace);
    // Two empty lists would be equal too, so the cuboid and the text are counted.
    ASSERT_EQ(onWorker.size(), 2u);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST(AppMeshWork, aCancelledSceneReadOpensNoTabAndMergesNothing)
{
    MainWindow w;
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    std::string author;
    const std::string path = w.dir.file("one.y3d");
    ASSERT_TRUE(Y3Dfile().Y3Dexport(path, &w.scene(), false, 0, author, 0));
    const size_t models = w.scene().models.models.size();
    const int32_t cursor = w.scene().undoHistory.cursor;
    const size_t tabs = w.tabNames().size();
    MeshworkWaitingPresenter presenter;
    presenter.cancel = true;
    // The same file is tried on both roads: first as a tab of its own, then through the dialog
    // into the current scene. The counts taken above must hold after both.
    EXPECT_FALSE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
    sui::nfd::NfdScript::pushAnswer("ok:" + path);
    w.screen->showOpenDialog(true);
    EXPECT_EQ(presenter.calls, 2);
    ASSERT_TRUE(LongWork::waitIdle(60000));
    EXPECT_EQ(w.tabNames().size(), tabs);
    EXPECT_EQ(w.scene().models.models.size(), models);
    EXPECT_EQ(w.scene().undoHistory.cursor, cursor);
    EXPECT_TRUE(w.settings->recentFiles.empty());
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

// Cancelling the last of several files takes back what the earlier ones brought: no tab, no model,
// no undo step, no recent entry, and the mesh pool as long as before.
TEST(AppMeshWork, aCancelAfterEarlierFilesArrivedLeavesNothingOfTheCall)
{
    MainWindow w;
    w.scene().addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false));
    std::string author;
    const std::string design = w.dir.file("one.y3d");
    ASSERT_TRUE(Y3Dfile().Y3Dexport(design, &w.scene(), false, 0, author, 0));
    const std::string first = writeStlBox(w.dir, "first.stl", 20.0f);
    const std::string last = writeStlBox(w.dir, "last.stl", 30.0f);
    // `merge` goes to showOpenDialog: true brings the files into the current scene, false opens
    // them. The earlier file is either a mesh or a design, as the two arrive in different ways and
    // both must be taken back.
    const struct Case {
        const char* name;
        std::string earlier;
        bool merge;
    } cases[] = {
        { "open two meshes", first, false },
        { "merge a design and a mesh", design, true },
        { "open a design and a mesh", design, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all cases, so the counts are taken anew each time. Anything a case
        // left behind would show in its own checks.
        SRscene& scene = w.scene();
        const size_t models = scene.models.models.size();
        const size_t records = scene.undoHistory.records.size();
        const int32_t cursor = scene.undoHistory.cursor;
        const size_t meshes = scene.pool->meshList.size();
        const size_t tabs = w.tabNames().size();
        {
            // The block ends the presenter before the wait for the worker and the checks.
            MeshworkWaitingPresenter presenter;
            presenter.cancelFrom = 2;
            // One answer with two paths, divided by a line break and read in this order.
            sui::nfd::NfdScript::pushAnswer("ok:" + c.earlier + "\n" + last);
            w.screen->showOpenDialog(c.merge);
            EXPECT_EQ(presenter.calls, 2) << "the earlier file arrived, the last one was cancelled";
        }
        ASSERT_TRUE(LongWork::waitIdle(60000));
        EXPECT_EQ(w.tabNames().size(), tabs);
        // Compares addresses: the tab that was current must be current again, and not just one
        // that looks like it.
        EXPECT_EQ(&w.scene(), &scene);
        EXPECT_EQ(scene.models.models.size(), models);
        EXPECT_EQ(scene.undoHistory.records.size(), records);
        EXPECT_EQ(scene.undoHistory.cursor, cursor);
        EXPECT_EQ(scene.pool->meshList.size(), meshes) << "the earlier file's meshes left the pool";
        EXPECT_TRUE(w.settings->recentFiles.empty());
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    }
}

// An image dropped or saved without the lithophane wizard becomes a flat relief made on the worker;
// cancelled, it leaves the scene as it was.
TEST(AppMeshWork, anImageTakenAtOnceIsMadeOnTheWorkerAndACancelLeavesNothing)
{
    MainWindow w;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 90, 90, 90, 255));
    const std::string path = w.dir.file("grey.png");
    ASSERT_EQ(IMG_SavePNG(image, path.c_str()), 0);
    SDL_FreeSurface(image);
    SRscene& scene = w.scene();
    // The cancelled run comes first, and the second uses the same scene, which shows that a cancel
    // does not stand in the way of importing the same image again.
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        const size_t models = scene.models.models.size();
        const size_t meshes = scene.pool->meshList.size();
        MeshworkWaitingPresenter presenter;
        presenter.cancel = cancel;
        // The result is the number of files that arrived.
        EXPECT_EQ(w.screen->importFiles(&scene, { path }, 0, 8), cancel ? 0 : 1);
        EXPECT_EQ(presenter.calls, 1);
        EXPECT_EQ(presenter.subject, "grey.png");
        ASSERT_TRUE(LongWork::waitIdle(60000));
        EXPECT_EQ(scene.models.models.size(), models + (cancel ? 0 : 1));
        EXPECT_EQ(scene.pool->meshList.size(), meshes + (cancel ? 0 : 1));
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    }
}

// The tab a merge goes to is closed while its last file is read: the earlier file's meshes, which
// had not become models yet, leave the pool with it.
TEST(AppMeshWork, aTabClosedWhileItsFilesAreReadTakesTheirMeshesWithIt)
{
    MainWindow w;
    const std::string first = writeStlBox(w.dir, "first.stl", 20.0f);
    const std::string last = writeStlBox(w.dir, "last.stl", 30.0f);
    w.screen->newFile();
    ASSERT_EQ(w.tabNames().size(), 2u);
    // Must not be used once its tab is closed, so the mesh count at the end is read through the
    // scene that is current then.
    SRscene* merged = &w.scene();
    const size_t meshes = merged->pool->meshList.size();
    int calls = 0;
    LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
        // The first file has been read by the second call. The wait then goes on and answers true,
        // so this is no Cancel: the import itself has to notice that its scene is gone, and
        // returns 0.
        if (++calls == 2)
            w.tabs()->closeCurrentTab();  // the user closes the tab while the last file is read
        while (!state->finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    });
    EXPECT_EQ(w.screen->importFiles(merged, { first, last }, 0, 2), 0);
    // The callback refers to this test's local variables and has to go before they do.
    LongWork::setPresenter({});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(w.tabNames().size(), 1u);
    EXPECT_EQ(w.scene().pool->meshList.size(), meshes);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

// A model larger than the bed: once the question whether to scale it is answered, the model is
// made on the worker with the progress shown (the question gone first), as its file was read,
// and comes out as it did when made in place; a Cancel of that work leaves nothing of the file.
TEST(AppMeshWork, aModelTooBigForTheBedIsPlacedOnTheWorkerAfterTheQuestion)
{
    const struct {
        const char* name;
        bool cancel;
    } cases[] = { { "placed", false }, { "cancelled while placed", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w;
        w.settings->largeModelAction = 0;  // asked
        // 12 x 100 x 100 triangles: enough to be made on the worker.
        const std::string big = t3dtest::writeFineBoxStl(w.dir.file("big.stl"), 400, 400, 400, 100);
        gfx::AlertSink::takeRecords();
        // One title for each wait, in order: first the reading, then the placing.
        std::vector<std::string> titles;
        bool askedBeforePlacing = false;
        LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
            titles.push_back(state->title);
            // The title tells the two waits apart, so the cancel strikes only the placing, when
            // the file's meshes have already been read.
            if (state->title == sui::Engine::translated("workPlacingModel")) {
                // The records were emptied before the import, so any found at this moment came
                // before the placing began.
                askedBeforePlacing = !gfx::AlertSink::takeRecords().empty();
                if (c.cancel)
                    return false;
            }
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
        SRscene* scene = w.screen->createTemporaryScene();
        const size_t meshes = scene->pool->meshList.size();
        const int result = w.screen->importFiles(scene, { big }, 0, 0);
        // Removed ahead of the first ASSERT, which could leave the test while the callback still
        // refers to its local variables.
        LongWork::setPresenter({});
        // Guards the access to titles[1] below.
        ASSERT_EQ(titles.size(), 2u) << "the model was not made on the worker";
        EXPECT_EQ(titles[1], sui::Engine::translated("workPlacingModel"));
        EXPECT_TRUE(askedBeforePlacing) << "the question did not come before the work";
        if (c.cancel) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(scene->models.models.empty());
            EXPECT_EQ(scene->pool->meshList.size(), meshes) << "the cancelled file's meshes stayed";
            w.screen->discardTemporaryScene(scene);
            continue;
        }
        EXPECT_EQ(result, 1);
        ASSERT_EQ(scene->models.models.size(), 1u);
        const SR3DsceneModel& model = scene->models.models.front();
        EXPECT_TRUE(model.isGroup());
        ASSERT_EQ(model.children.size(), 1u);
        // The pool held `meshes` entries before, so the file's only mesh has exactly that index.
        // An index of 0, counted within the file, would be right only in an empty pool.
        EXPECT_EQ(model.children.front().meshIndex, int32_t(meshes)) << "the part names the wrong mesh";
        // 120,000 triangles with three indices each make 360,000: scaling changes the matrix and
        // leaves no triangle out.
        EXPECT_EQ(scene->pool->meshList[meshes].indices.size(), 3u * 120'000u);
        // The first element of an unturned, unscaled matrix is 1, so a smaller value means the
        // model was shrunk.
        EXPECT_LT(model.modelMatrix.m[0][0], 1.0f) << "a Yes did not scale it";
        EXPECT_GT(model.footprintWidth, 0u) << "no footprint";
        EXPECT_EQ(model.selected, 1);
        w.screen->discardTemporaryScene(scene);
    }
}
