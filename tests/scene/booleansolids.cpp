// The shapes bar's cube less its cylinder, of the cube's size, a hair wider or narrower, typed in
// inches, off centre and lying through it, judged by admesh: closed, manifold shells of the true
// volume, as many as the cut leaves.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/BooleanSolids.h"

namespace {

using scenetest::BooleanShape;
using scenetest::BooleanSolidCase;
using scenetest::cylinderAreaInSquare;

class scene_booleansolids : public scenetest::BooleanSolidsTest {};

}  // namespace

TEST_F(scene_booleansolids, everyCylinderCutFromTheCubeLeavesClosedShellsOfTheTrueVolume)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const BooleanShape cube { "cubeButton" };
    const BooleanShape cylinder { "cylinderButton" };
    const auto cylinderOf = [](CIwFVec3 size, CIwFVec3 at = {}, float turnX = 0) {
        return BooleanShape { "cylinderButton", size, at, turnX };
    };
    // The cross-section of the shapes' cylinder, 20 wide, where it stands in the cube.
    const double disc = cylinderAreaInSquare(20, 20, 0, 0);
    const std::vector<BooleanSolidCase> cases {
        // The cylinder touches the cube's four sides along four lines: four corner pieces, which
        // admesh takes for one part.
        { "cube minus the cylinder in its place", cube, cylinder, 1, 4, 1, 8000 - 20 * disc, 0.05 },
        { "cube minus a 20.02 mm cylinder", cube, cylinderOf({ 20.02f, 20, 20.02f }), 1, 4, 4,
          8000 - 20 * cylinderAreaInSquare(20.02f, 20.02f, 0, 0), 0.05 },
        { "cube minus a 19.98 mm cylinder", cube, cylinderOf({ 19.98f, 20, 19.98f }), 1, 1, 1,
          8000 - 20 * cylinderAreaInSquare(19.98f, 19.98f, 0, 0), 0.05 },
        // A beginner's typing in inches: 20 mm shown as 0.79 in came back 20.066 mm deep. Touching
        // two sides, the four pieces touch in pairs.
        { "cube minus a cylinder 20.066 mm deep", cube, cylinderOf({ 20, 20, 20.066f }), 1, 4, 2,
          8000 - 20 * cylinderAreaInSquare(20, 20.066f, 0, 0), 0.05 },
        { "cube minus a 20.066 mm cylinder", cube, cylinderOf({ 20.066f, 20.066f, 20.066f }), 1, 4, 4,
          8000 - 20 * cylinderAreaInSquare(20.066f, 20.066f, 0, 0), 0.05 },
        { "cube minus a 0.4 in cylinder 1.2 in high", cube, cylinderOf({ 10.16f, 30.48f, 10.16f }), 1, 1, 1,
          8000 - 20 * cylinderAreaInSquare(10.16f, 10.16f, 0, 0), 0.05 },
        { "cube minus a hole off centre", cube, cylinderOf({ 10, 30, 10 }, { 4, 0, -3 }), 1, 1, 1,
          8000 - 20 * cylinderAreaInSquare(10, 10, 4, -3), 0.05 },
        { "cube minus the cylinder off centre", cube, cylinderOf({ 20, 20, 20 }, { 4, 0, -3 }), 1, 1, 1,
          8000 - 20 * cylinderAreaInSquare(20, 20, 4, -3), 0.05 },
        { "cube minus a hole lying through it", cube, cylinderOf({ 10, 30, 10 }, { 0, 5, 0 }, 90), 1, 1, 1,
          8000 - 20 * cylinderAreaInSquare(10, 10, 0, 0), 0.05 },
    };
    runCases(cases);
}
