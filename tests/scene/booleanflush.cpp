// A smaller cube lined up with the align buttons against faces of the shapes' cube and cut out of
// it: the notch it leaves, judged by admesh and by its edges where it was cut and again moved across
// the bed and saved as STL, is one closed, manifold solid of the true volume, whichever faces the
// cubes share and whether the smaller was typed in inches or millimetres.
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/BooleanSolids.h"

namespace {

using scenetest::BooleanAlign;
using scenetest::BooleanShape;
using scenetest::BooleanSolidCase;

class scene_booleanflush : public scenetest::BooleanSolidsTest {};

}  // namespace

TEST_F(scene_booleanflush, aCubeAlignedToFacesOfTheCubeCutsAManifoldNotch)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const BooleanShape cube { "cubeButton" };
    // The cube of the shapes bar with every side typed: 0.4 in is 10.16 mm.
    const auto cubeOf = [](float side) { return BooleanShape { "cubeButton", { side, side, side } }; };
    const float pointFourInch = 10.16f;
    const auto notch = [&](const char* name, float side, std::vector<BooleanAlign> aligned) {
        const double cut = double(side) * side * side;
        BooleanSolidCase c { name, cube, cubeOf(side), 1, 1, 1, 8000 - cut, 0.05 };
        c.aligned = std::move(aligned);
        return c;
    };
    // Align buttons: y 2 the top, 0 the bottom; z 0 the back, 2 the front; x 0 the left, 2 the right.
    const BooleanAlign top { 1, 2 }, bottom { 1, 0 }, back { 2, 0 }, front { 2, 2 }, left { 0, 0 }, right { 0, 2 };
    const std::vector<BooleanSolidCase> cases {
        notch("0.4 in cube at the top and back", pointFourInch, { top, back }),
        notch("0.4 in cube at the bottom and back", pointFourInch, { bottom, back }),
        notch("0.4 in cube at the top and front", pointFourInch, { top, front }),
        notch("0.4 in cube at the bottom and right", pointFourInch, { bottom, right }),
        notch("0.4 in cube at the top, back and left", pointFourInch, { top, back, left }),
        notch("0.3 in cube at the top and left", 7.62f, { top, left }),
        notch("10 mm cube at the top and back", 10, { top, back }),
        notch("7.3 mm cube at the bottom and front", 7.3f, { bottom, front }),
    };
    runCases(cases);
}
