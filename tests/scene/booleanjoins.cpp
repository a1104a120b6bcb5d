// Pockets, cavities and thin walls cut from the shapes bar's cube, its unions and intersections with
// the cylinder and a turned cube, and the booleans the kit refuses, judged by admesh: each result
// is the solid that was built, in as many closed, manifold shells as it has, or a refusal that
// names the real reason and leaves both models where they were.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/BooleanSolids.h"

namespace {

using scenetest::BooleanShape;
using scenetest::BooleanSolidCase;
using scenetest::cylinderAreaInSquare;

class scene_booleanjoins : public scenetest::BooleanSolidsTest {};

}  // namespace

TEST_F(scene_booleanjoins, everyBooleanGivesClosedShellsOfTheTrueVolumeOrSaysWhy)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const BooleanShape cube { "cubeButton" };
    const BooleanShape cylinder { "cylinderButton" };
    const auto cubeOf = [](CIwFVec3 size, CIwFVec3 at = {}, float turnY = 0) {
        return BooleanShape { "cubeButton", size, at, 0, turnY };
    };
    // The cross-section of the shapes' cylinder, 20 wide, where it stands in the cube.
    const double disc = cylinderAreaInSquare(20, 20, 0, 0);
    // Two 20 mm squares, one turned 45 degrees: they share a regular octagon of inradius 10.
    const double octagon = 800 * std::tan(M_PI / 8);
    const std::vector<BooleanSolidCase> cases {
        { "cube minus a 10 mm pocket flush with its side", cube, cubeOf({ 10, 10, 10 }, { 5, 5, 0 }), 1, 1, 1, 7000,
          0.05 },
        { "cube minus a cavity", cube, cubeOf({ 10, 10, 10 }, { 0, 5, 0 }), 1, 2, 2, 7000, 0.05 },
        { "cube minus a box leaving walls 0.01 mm thin", cube, cubeOf({ 19.98f, 30, 19.98f }), 1, 1, 1,
          8000 - 19.98 * 19.98 * 20, 0.02 },
        // Unions and intersections lift the second model by up to 0.0041 mm.
        { "cube and the cylinder in its place, joined", cube, cylinder, 0, 1, 1, 8000, 0.0042 * disc + 0.05 },
        { "cube and the cylinder in its place, intersected", cube, cylinder, 3, 1, 1, 20 * disc, 0.0042 * disc + 0.05 },
        { "cylinder minus the cube around it", cube, cylinder, 2, 0, 0, 0, 0, "vBooleanErrorNothingLeft" },
        { "cube and a cube turned 45 degrees, joined", cube, cubeOf({ 20, 20, 20 }, {}, 45), 0, 1, 1,
          20 * (800 - octagon), 0.0042 * 400 + 0.05 },
        { "cube and a cube turned 45 degrees, intersected", cube, cubeOf({ 20, 20, 20 }, {}, 45), 3, 1, 1,
          20 * octagon, 0.0042 * octagon + 0.05 },
        { "cube minus a cube turned 45 degrees", cube, cubeOf({ 20, 20, 20 }, {}, 45), 1, 4, 4, 20 * (400 - octagon),
          0.05 },
        { "cubes sharing a face, intersected", cube, cubeOf({ 20, 20, 20 }, { 20, 0, 0 }), 3, 0, 0, 0, 0,
          "vBooleanErrorNoOverlap" },
    };
    runCases(cases);
}
