// Booleans made on a worker: the kit reads copies of the operands' meshes, so the result equals the
// one made in place, and a cancel leaves the models, the pool and the undo history as they were.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/LongWork.h"
#include "graphics/AlertSink.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/shapes/ImageFixtures.h"

namespace {

// Waits for the worker as the progress dialog would; answers Cancel at once when asked to.
class WaitingPresenter {
public:
    explicit WaitingPresenter(bool cancel_) : cancel(cancel_)
    {
        LongWork::setPresenter([this](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            if (cancel)
                return false;
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
    }
    ~WaitingPresenter() { LongWork::setPresenter({}); }
    int calls { 0 };

private:
    bool cancel;
};

class scene_booleanwork : public t3dtest::GlTest {
protected:
    // A 20-unit cube with a 10-unit cube over one of its top corners.
    void twoCubes()
    {
        rig.addBox({ 10, 10, 10 });
        rig.addBox({ 5, 5, 5 }, { 10, 15, 10 });
    }
    double volumeOfLastModel() const
    {
        const SR3DsceneModel& result = rig.scene.models.models.back();
        double volume = 0;
        if (result.isGroup()) {
            for (const SR3DsceneModel& part : result.children)
                volume += shapetest::signedVolume(rig.pool.meshList[size_t(part.meshIndex)]);
        } else {
            volume = shapetest::signedVolume(rig.pool.meshList[size_t(result.meshIndex)]);
        }
        return volume;
    }

    scenetest::SceneRig rig;
    gfx::ScopedAlertScript alerts;
};

}  // namespace

TEST_F(scene_booleanwork, aBooleanOnTheWorkerGivesTheResultMadeInPlaceAsOneUndoStep)
{
    twoCubes();
    const size_t meshes = rig.pool.meshList.size();
    WaitingPresenter presenter(false);
    rig.scene.boolDiffA();
    EXPECT_EQ(presenter.calls, 1);
    ASSERT_EQ(rig.scene.models.models.size(), 3u);
    EXPECT_TRUE(rig.scene.models.models[0].deleted);
    EXPECT_TRUE(rig.scene.models.models[1].deleted);
    EXPECT_TRUE(rig.scene.models.models[2].selected);
    EXPECT_EQ(rig.pool.meshList.size(), meshes + 1) << "only the result joins the pool, not the staged copies";
    EXPECT_NEAR(volumeOfLastModel(), 8000.0 - 125.0, 8000.0 * 1e-5);
    ASSERT_EQ(rig.scene.undoHistory.records.size(), 1u);
    EXPECT_EQ(rig.scene.undoHistory.records.back().type, undoredo::GROUP);
    rig.scene.undo();
    EXPECT_FALSE(rig.scene.models.models[0].deleted);
    EXPECT_TRUE(rig.scene.models.models[2].deleted);
}

TEST_F(scene_booleanwork, aCancelledBooleanLeavesTheSceneWithoutAStep)
{
    twoCubes();
    rig.scene.editBox.tool = editBox3D::ALIGN;
    const size_t meshes = rig.pool.meshList.size();
    WaitingPresenter presenter(true);
    rig.scene.boolUnion();
    ASSERT_TRUE(LongWork::waitIdle(60000));
    EXPECT_EQ(presenter.calls, 1);
    ASSERT_EQ(rig.scene.models.models.size(), 2u);
    EXPECT_TRUE(rig.scene.models.models[0].selected && !rig.scene.models.models[0].deleted);
    EXPECT_TRUE(rig.scene.models.models[1].selected && !rig.scene.models.models[1].deleted);
    EXPECT_EQ(rig.pool.meshList.size(), meshes);
    EXPECT_TRUE(rig.scene.undoHistory.records.empty());
    EXPECT_EQ(rig.scene.editBox.tool, editBox3D::SELECT);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}
