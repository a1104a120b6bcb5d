// A lithophane made on a worker: the same solid as the one made in place, and a cancel that
// leaves the scene and its display material as they were and asks for no message.
#include <chrono>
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
    explicit WaitingPresenter(bool cancel_) : cancel(cancel_)
    {
        LongWork::setPresenter([this](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            title = state->title;
            if (cancel)
                return false;
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
    }
    ~WaitingPresenter() { LongWork::setPresenter({}); }
    int calls { 0 };
    std::string title;

private:
    bool cancel;
};

std::string rampFile(t3dtest::TempDir& dir)
{
    const auto image = shapetest::greyImage(60, 40, [](unsigned c, unsigned) { return int(c * 255 / 59); });
    const std::string path = dir.file("ramp.png");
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
    WaitingPresenter presenter(false);
    LithophaneImport importer;
    ASSERT_TRUE(importer.import(LithophaneImport::LI_HALFTUBE, &onWorker, path, 0, onWorker.bed, false));
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.title, "workMakingSolid") << "the key, which the progress translates";
    EXPECT_FALSE(importer.cancelled());
    ASSERT_EQ(onWorker.pool.meshList.size(), 1u);
    ASSERT_EQ(inPlace.pool.meshList.size(), 1u);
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
    ASSERT_TRUE(LongWork::waitIdle(60000));
    EXPECT_TRUE(scene.pool.meshList.empty());
    EXPECT_TRUE(scene.root.models.empty());
    EXPECT_TRUE(scene.undoRecords.empty());
    EXPECT_EQ(scene.material.GetTexture(), nullptr) << "the display material is given back";
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}
