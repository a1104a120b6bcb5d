// A lithophane made on a worker: the same solid as the one made in place, and a cancel that
// leaves the scene and its display material as they were and asks for no message.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/LongWork.h"
#include "graphics/AlertSink.h"
#include "shapes/LithophaneImport.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/shapes/TestScene.h"
#include "tests/support/TempDir.h"

namespace {

// Waits for the worker as the progress dialog would; answers Cancel at once when asked to.
class WaitingPresenter {
public:
    // `onShow` runs on the main thread when the progress would appear, before the wait.
    explicit WaitingPresenter(bool cancel_, std::function<void()> onShow_ = {})
        : cancel(cancel_), onShow(std::move(onShow_))
    {
        // The callback captures this, so the presenter must stay alive at one address for as long
        // as it is installed.
        LongWork::setPresenter([this](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            title = state->title;
            if (onShow)
                onShow();
            // Returning false is the Cancel answer. It comes back without looking at
            // state->finished, so the worker may still be running when import() returns.
            if (cancel)
                return false;
            // Polls every 2 ms, so a true answer is given only once the work has finished.
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
    }
    // Clears the callback, which would otherwise keep a dangling pointer to this object and be
    // called by a later test's import.
    ~WaitingPresenter() { LongWork::setPresenter({}); }
    int calls { 0 };
    std::string title;

private:
    bool cancel;
    std::function<void()> onShow;
};

// Writes the ramp picture into dir and returns its path; the file is needed for as long as an
// import may read it.
std::string rampFile(t3dtest::TempDir& dir)
{
    // Grey rises with the column alone: column 0 gives 0, column 30 gives 7650 / 59 = 129 after
    // integer division, and column 59 gives 255.
    const auto image = shapetest::greyImage(60, 40, [](unsigned c, unsigned) { return int(c * 255 / 59); });
    const std::string path = dir.file("ramp.png");
    // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function that
    // returns a string.
    EXPECT_TRUE(shapetest::writeImage(path, image, shapetest::ImageFile::PngNoAlpha));
    return path;
}

}  // namespace

TEST(shapes_lithophane_work, aLithophaneMadeOnTheWorkerEqualsTheOneMadeInPlace)
{
    gfx::ScopedAlertScript alerts;
    t3dtest::TempDir dir;
    const std::string path = rampFile(dir);
    shapetest::TestScene inPlace, onWorker;
    inPlace.footprints = onWorker.footprints = false;
    ASSERT_TRUE(LithophaneImport().import(LithophaneImport::LI_HALFTUBE, &inPlace, path, 0, inPlace.bed, false));
    // Installed only after the in-place import above, so that one runs without a presenter and the
    // count below belongs to the second import alone.
    WaitingPresenter presenter(false);
    LithophaneImport importer;
    ASSERT_TRUE(importer.import(LithophaneImport::LI_HALFTUBE, &onWorker, path, 0, onWorker.bed, false));
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.title, "workMakingSolid") << "the key, which the progress translates";
    EXPECT_FALSE(importer.cancelled());
    // Both sizes are asserted first because the comparisons below index element 0.
    ASSERT_EQ(onWorker.pool.meshList.size(), 1u);
    ASSERT_EQ(inPlace.pool.meshList.size(), 1u);
    // Compared exactly, without a tolerance, so a different vertex order or rounding on the worker
    // also fails.
    EXPECT_EQ(onWorker.pool.meshList[0].verts, inPlace.pool.meshList[0].verts);
    EXPECT_EQ(onWorker.pool.meshList[0].indices, inPlace.pool.meshList[0].indices);
    EXPECT_EQ(onWorker.root.models.size(), inPlace.root.models.size());
}

TEST(shapes_lithophane_work, aCancelledLithophaneLeavesTheSceneAndAsksForNoMessage)
{
    gfx::ScopedAlertScript alerts;
    t3dtest::TempDir dir;
    const std::string path = rampFile(dir);
    shapetest::TestScene scene;
    scene.footprints = false;
    WaitingPresenter presenter(true);
    LithophaneImport importer;
    EXPECT_FALSE(importer.import(LithophaneImport::LI_FLAT, &scene, path, 0, scene.bed, false));
    EXPECT_TRUE(importer.cancelled());
    // The cancelled import did not wait for its worker, so the scene is checked only when the
    // worker is idle and can no longer add to it.
    ASSERT_TRUE(LongWork::waitIdle(60000));
    EXPECT_TRUE(scene.pool.meshList.empty());
    EXPECT_TRUE(scene.root.models.empty());
    EXPECT_TRUE(scene.undoRecords.empty());
    EXPECT_EQ(scene.material.GetTexture(), nullptr) << "the display material is given back";
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST(shapes_lithophane_work, thePictureIsDecodedOnTheWorkerAndAnUnreadableOneIsReportedAfterIt)
{
    t3dtest::TempDir dir;
    const struct Case {
        const char* name;
        bool readable;
    } cases[] = { { "ramp", true }, { "not a picture", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::ScopedAlertScript alerts;
        const std::string path = c.readable ? rampFile(dir) : dir.write("broken.png", "these bytes are no picture");
        shapetest::TestScene scene;
        scene.footprints = false;
        bool materialUntouchedWhileWaiting = false;
        // The hook runs inside import(), before the wait. It holds references to scene and the
        // flag, so both are declared before the presenter. The flag starts false, so a hook that
        // never runs fails the test too.
        WaitingPresenter presenter(false,
                                   [&] { materialUntouchedWhileWaiting = scene.material.GetTexture() == nullptr; });
        LithophaneImport importer;
        EXPECT_EQ(importer.import(LithophaneImport::LI_FLAT, &scene, path, 0, scene.bed, true), c.readable);
        EXPECT_EQ(presenter.calls, 1) << "reading the picture is part of the work";
        EXPECT_TRUE(materialUntouchedWhileWaiting) << "nothing of the picture reached the scene before the work ended";
        // import() returns false for a cancel and for an unreadable picture alike; cancelled()
        // tells the two apart.
        EXPECT_FALSE(importer.cancelled());
        const auto records = gfx::AlertSink::takeRecords();
        if (c.readable) {
            EXPECT_TRUE(records.empty());
            EXPECT_NE(scene.material.GetTexture(), nullptr);
            EXPECT_EQ(scene.keptTexture.get(), scene.material.GetTexture());
            ASSERT_EQ(scene.pool.meshList.size(), 1u);
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records.front().title, "Load image error");
            EXPECT_EQ(scene.material.GetTexture(), nullptr);
            EXPECT_TRUE(scene.pool.meshList.empty());
            EXPECT_TRUE(scene.root.models.empty());
        }
    }
}

TEST(shapes_lithophane_work, aFittedLithophaneMadeOnTheWorkerTakesTheSizeTheSceneGives)
{
    gfx::ScopedAlertScript alerts;
    t3dtest::TempDir dir;
    const std::string path = rampFile(dir);  // 60 x 40 pixels: 6 x 4 mm before fitting
    WaitingPresenter presenter(false);
    // Index 0 holds the size as made and index 1 the fitted size, so the checks compare ratios and
    // need no absolute dimensions.
    CIwFVec3 extent[2];
    for (int fit = 0; fit < 2; ++fit) {
        shapetest::TestScene scene;
        scene.footprints = false;
        // The smaller ratio wins: 30 / 6 = 5 against 40 / 4 = 10, so the plate becomes 30 x 20 and
        // keeps its proportions.
        scene.bed = { 30, 40, 180 };  // five times the plate's width, ten times its depth
        ASSERT_TRUE(LithophaneImport().import(LithophaneImport::LI_FLAT, &scene, path, 0, scene.bed, fit == 1));
        ASSERT_EQ(scene.pool.meshList.size(), 1u);
        // A fresh box for each pass, so the first plate's bounds cannot widen the second's.
        bbox3d box;
        box.bboxFromVerts(scene.pool.meshList[0].verts);
        extent[fit] = box.max - box.min;
    }
    // One presenter serves both passes, hence one call for each import.
    EXPECT_EQ(presenter.calls, 2);
    EXPECT_NEAR(extent[1].x / extent[0].x, 5.0f, 1e-3f) << "the width limits the fit";
    EXPECT_NEAR(extent[1].z / extent[0].z, 5.0f, 1e-3f);
    EXPECT_NEAR(extent[1].y, extent[0].y, 1e-3f) << "the thickness is not scaled";
}
