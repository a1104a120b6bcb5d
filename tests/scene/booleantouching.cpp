// The pieces a boolean leaves touching along lines, combined once more with another model: every
// operation refuses them for that reason and leaves both models where they were.
#include <gtest/gtest.h>

#include "tests/scene/BooleanSolids.h"

namespace {

class scene_booleantouching : public scenetest::BooleanSolidsTest {};

}  // namespace

// The four corner pieces of the cube less the cylinder touch along lines; combined once more with
// another model, they are refused for that reason, and both models stay as they were.
TEST_F(scene_booleantouching, aResultOfTouchingPiecesIsRefusedForThatReasonWhenCombinedAgain)
{
    rig = std::make_unique<scenetest::SceneRig>();
    SRscene& scene = rig->scene;
    place({ "cubeButton" });
    place({ "cylinderButton" });
    scene.selectAll(true);
    scene.booleanMesh(1);
    ASSERT_EQ(rig->screen.booleanErrorReason, "");
    ASSERT_EQ(liveModels().size(), 1u);
    place({ "cubeButton", { 20, 20, 20 }, { 15, 0, 0 } });
    for (int operation = 0; operation < 4; ++operation) {
        SCOPED_TRACE(operation);
        scene.selectAll(true);
        const size_t steps = scene.undoHistory.records.size();
        scene.booleanMesh(operation);
        EXPECT_EQ(rig->screen.booleanErrorReason, "vBooleanErrorPiecesTouch");
        EXPECT_EQ(liveModels().size(), 2u);
        EXPECT_EQ(scene.undoHistory.records.size(), steps);
    }
}
