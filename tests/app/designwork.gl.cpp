// The products of a 2D design made on a worker: the staged product joins the scene exactly as the
// one made in place would (its meshes, models, selection and one undo step), a cancelled run adds
// nothing even when the worker finishes afterwards, and the import-as window takes that road.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "app/DesignProductWork.h"
#include "app/StagedShapeScene.h"
#include "core/LongWork.h"
#include "model/undoRedoManager.h"
#include "panels/TrazioFileImportWizard.h"
#include "tests/app/MainWindowKit.h"

using apptest::MainWindow;

namespace {

// A drawing with a hole and a second shape, so every product has holes, several paths and walls.
const char* kDrawing = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'>"
                       "<path d='M0 0 H40 V40 H0 Z M10 10 V30 H30 V10 Z'/>"
                       "<circle cx='52' cy='20' r='6'/></svg>";

// A presenter that waits for the worker as the progress dialog would, without a window.
struct WaitingPresenter {
    // Installs itself as the presenter of all long work. The lambda holds this, so the object must
    // stay in place while work can start. A cancel is answered only after the worker has finished,
    // so the product already exists when it is refused.
    WaitingPresenter()
    {
        LongWork::setPresenter([this](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            onThread = true;
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return !cancel;
        });
    }
    // Takes the lambda out again; left installed, it would use a destroyed object at the next long
    // work.
    ~WaitingPresenter() { LongWork::setPresenter({}); }
    int calls { 0 };
    bool onThread { false };
    bool cancel { false };
};

// What adding a product changes in a scene, in numbers that two scenes can be compared by. The
// meshes are counted as growth of the pool, not as its full size.
struct Picture {
    size_t models;
    size_t meshes;
    size_t selected;
    int32_t undoCursor;
};

// The caller must read poolBefore before the product is made. With 5 meshes before and 8 after,
// meshes is 3.
Picture pictureOf(SRscene& scene, size_t poolBefore)
{
    return { scene.models.models.size(), scene.pool->meshList.size() - poolBefore, scene.models.getSelectedCount(),
             scene.undoHistory.cursor };
}

}  // namespace

// Makes each kind twice from the same drawing, directly and through designwork::make, each time in
// a fresh temporary scene, and compares the two scenes.
TEST(AppDesignWork, aProductMadeOnTheWorkerEqualsTheOneMadeInPlace)
{
    struct Case {
        const char* name;
        TrazioFileImport::SFTYPE kind;
        bool stack;
    };
    const Case cases[] = {
        { "extrusion", TrazioFileImport::SF_EXTRUDE, true },
        { "cookie cutter", TrazioFileImport::SF_COOKIECUTTER, false },
        { "stencil", TrazioFileImport::SF_STENCIL, false },
        { "stencil box", TrazioFileImport::SF_STENCILBOX, false },
        { "jewellery box", TrazioFileImport::SF_JEWELBOX, true },
        { "pendant", TrazioFileImport::SF_EMBOSS, false },
    };
    MainWindow w;
    const std::string svg = w.dir.write("drawing.svg", kDrawing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In place, as before.
        SRscene* direct = w.screen->createTemporaryScene();
        const size_t poolA = direct->pool->meshList.size();
        // The stacking choice and the flags around it have to match those in the staged request
        // below, or the two products would differ for reasons unrelated to the worker.
        ASSERT_TRUE(TrazioFileImport().import(c.kind, direct, file_types::FT_SVG, svg, TrazioFileImport::kDesignOffset,
                                              0, direct->bedSize(), true, c.stack, false));
        const Picture expected = pictureOf(*direct, poolA);

        // Staged on a worker, applied here.
        SRscene* staged = w.screen->createTemporaryScene();
        // Read after the direct product is complete, so the count stays right even if both scenes
        // share one pool.
        const size_t poolB = staged->pool->meshList.size();
        // Created anew for each case, so calls starts at 0 and the expected count is 1 every time.
        WaitingPresenter presenter;
        const auto outcome = designwork::make(*staged, { c.kind, file_types::FT_SVG, svg, true, c.stack, false },
                                              [&]() -> IShapeScene* { return staged; });
        EXPECT_EQ(presenter.calls, 1) << "the work went through the presenter, on the pool";
        ASSERT_EQ(outcome, designwork::Outcome::Added);
        const Picture got = pictureOf(*staged, poolB);
        EXPECT_EQ(got.models, expected.models);
        EXPECT_EQ(got.meshes, expected.meshes);
        EXPECT_EQ(got.selected, expected.selected);
        EXPECT_EQ(got.undoCursor, expected.undoCursor);
        // Each model has the footprint the one made in place has, made on the worker.
        ASSERT_EQ(staged->models.models.size(), direct->models.models.size());
        for (size_t i = 0; i < staged->models.models.size(); ++i) {
            EXPECT_FALSE(staged->models.models[i].footprint.empty());
            // An equal number of covered cells would also fit a shifted footprint, so the
            // footprints themselves are compared as well.
            EXPECT_EQ(staged->models.models[i].footprint.coveredCount(),
                      direct->models.models[i].footprint.coveredCount());
            EXPECT_EQ(staged->models.models[i].footprint, direct->models.models[i].footprint);
        }
        // Every model's meshes are the staged ones, moved into the real pool.
        for (const SR3DsceneModel& model : staged->models.models) {
            // A model with children is checked through them, and one without is wrapped in a
            // vector of one, so a single loop serves both. Either way the loop runs over a copy,
            // which lives until the loop ends.
            for (const SR3DsceneModel& part : model.children.empty() ? std::vector<SR3DsceneModel> { model } : model.children) {
                if (part.hasMesh()) {
                    // An index below poolB would point at a mesh that was there before this
                    // product. With 5 meshes beforehand, the first valid index is 5.
                    EXPECT_GE(size_t(part.meshIndex), poolB);
                }
            }
        }
        w.screen->discardTemporaryScene(direct);
        w.screen->discardTemporaryScene(staged);
    }
}

// The worker runs to its end and only then is the run refused, so this covers a finished product
// that must be dropped.
TEST(AppDesignWork, aCancelledProductLeavesTheSceneAsItWas)
{
    MainWindow w;
    const std::string svg = w.dir.write("drawing.svg", kDrawing);
    SRscene& scene = w.scene();
    const size_t models = scene.models.models.size();
    const size_t pool = scene.pool->meshList.size();
    const int32_t cursor = scene.undoHistory.cursor;
    WaitingPresenter presenter;
    presenter.cancel = true;
    // Counts how often the target scene is asked for. Zero at the end shows that the applying step
    // was never reached, which unchanged totals alone would not prove.
    int targetAsked = 0;
    const auto outcome = designwork::make(scene, { TrazioFileImport::SF_STENCILBOX, file_types::FT_SVG, svg, true, false, false },
                                          [&]() -> IShapeScene* { ++targetAsked; return &scene; });
    EXPECT_EQ(outcome, designwork::Outcome::Cancelled);
    // The checks must not run while work is pending, or they could pass just because the product
    // had not arrived yet. The frames run afterwards give the main loop a chance to deliver
    // anything late.
    ASSERT_TRUE(LongWork::waitIdle(60000));
    sui::testkit::runFor(w.fixture, 50);
    EXPECT_EQ(targetAsked, 0);
    EXPECT_EQ(scene.models.models.size(), models);
    EXPECT_EQ(scene.pool->meshList.size(), pool);
    EXPECT_EQ(scene.undoHistory.cursor, cursor);
}

// A single open line encloses no area, so there is nothing to extrude. The outcome must be Failed,
// distinct from Cancelled, although the presenter let the work finish.
TEST(AppDesignWork, aDrawingWithoutASolidFailsWithTheSceneUnchanged)
{
    MainWindow w;
    const std::string svg = w.dir.write("empty.svg", "<svg xmlns='http://www.w3.org/2000/svg'><line x1='0' y1='0' x2='9' y2='0'/></svg>");
    SRscene& scene = w.scene();
    const size_t pool = scene.pool->meshList.size();
    WaitingPresenter presenter;
    const auto outcome = designwork::make(scene, { TrazioFileImport::SF_EXTRUDE, file_types::FT_SVG, svg, true, true, false },
                                          [&]() -> IShapeScene* { return &scene; });
    EXPECT_EQ(outcome, designwork::Outcome::Failed);
    EXPECT_EQ(scene.pool->meshList.size(), pool);
}

TEST(AppDesignWork, theImportWindowMakesItsProductOnTheWorkerAsOneUndoStep)
{
    MainWindow w;
    const std::string svg = w.dir.write("drawing.svg", kDrawing);
    auto* wizard = dynamic_cast<TrazioFileImportWizard*>(w.screen->trazioFileImportWizard.get());
    ASSERT_NE(wizard, nullptr);
    SRscene& scene = w.scene();
    const size_t models = scene.models.models.size();
    const int32_t cursor = scene.undoHistory.cursor;
    // Has to be in place before the button handler runs, because the handler starts the work and
    // the checks below expect it to be done when the handler returns.
    WaitingPresenter presenter;
    wizard->show(svg, &scene, file_types::FT_SVG);
    sui::TouchEvent release(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
    // The handler is called directly with a made-up release event, so the position of the button
    // plays no part.
    wizard->onImportTrazioFileDialogStencilBoxButtonPress(release);
    EXPECT_FALSE(wizard->IsOpen());
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(scene.models.models.size(), models + 2) << "a box and its lid";
    EXPECT_EQ(scene.undoHistory.cursor, cursor + 1);
    scene.undoHistory.undo(scene.models, scene.sceneId, scene.pool);
    // Models marked deleted are skipped, so those that an undo leaves in the vector under that
    // mark do not count as present.
    const auto live = std::count_if(scene.models.models.begin(), scene.models.models.end(),
                                    [](const SR3DsceneModel& m) { return !m.deleted; });
    EXPECT_EQ(size_t(live), models) << "one undo takes the whole product away";
}

// A design given at start-up with the kind of product to make is made on the worker too; a cancel
// leaves the first tab empty and named after its tab.
TEST(AppDesignWork, aStartupDesignIsMadeOnTheWorkerAndACancelLeavesAnEmptyUntitledTab)
{
    // Lives outside the loop so that both runs open the same file.
    t3dtest::TempDir files;
    const std::string design = files.write("badge.svg", kDrawing);
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        // Must come before the window: the design is made while MainWindow is being constructed,
        // and a presenter installed later would miss it.
        WaitingPresenter presenter;
        presenter.cancel = cancel;
        MainWindow w(design, "stencil");
        EXPECT_EQ(presenter.calls, 1) << "the product was made through the long-work road";
        if (cancel) {
            EXPECT_TRUE(w.scene().models.models.empty());
            EXPECT_TRUE(w.openedFile.empty());
            EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1" }));
        } else {
            // The tab takes the file's name without its extension, so "badge.svg" gives "badge".
            EXPECT_FALSE(w.scene().models.models.empty());
            EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "badge" }));
        }
        // Holds for both runs: neither a finished product nor a cancel may raise an alert.
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    }
}
