// Every primitive solid, as the tool bar makes it, checked by admesh: closed once vertices are
// matched by position, no facet facing inwards, and the volume of the polygonal solid.
#include <gtest/gtest.h>

#include "shapes/SR3Dshapes.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshStl.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr unsigned kSolidsAdmeshColour = 0xff8c7c16;

// Holds the mesh by value, so the pointer given to the STL writer stays good for the whole loop.
struct Solid {
    const char* name;
    SR3Dmesh mesh;
    double volume;  // of the polygonal solid, computed independently
    int facets;     // 0: not checked
};

}  // namespace

TEST(shapes_solids_admesh, everyToolBarSolidIsClosedOutwardAndSized)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // A third of 20, used as the small radius of the truncated cone, the tube and the torus.
    const float third = 6.6666665f;
    // Volumes are those of the faceted shapes. A 60-sided cylinder has a base of 60 / 2 * 10 * 10
    // * sin(6 degrees) = 313.6, times 20 gives 6271.7, where a round one would have 6283.2. The
    // cone is a third of that. The second vector is not read alike by all: the cube's 10 is half
    // its height (20 * 20 * 20 = 8000), while the pyramid's 20 is its full height (20 * 20 * 20 /
    // 3 = 2666.7). The cube's facets are 6 sides * 30 * 30 cells * 2 triangles = 10800.
    const Solid solids[] = {
        { "cube", SR3Dshapes::cuboid({ 0, 10, 0 }, { 10, 10, 10 }, 30, kSolidsAdmeshColour, false), 8000.0, 10800 },
        { "wedge", SR3Dshapes::wedge({ 0, 0, 0 }, { 10, 10, 10 }, 30, kSolidsAdmeshColour), 2000.0, 0 },
        { "pyramid", SR3Dshapes::pyramid({ 0, 0, 0 }, { 10, 20, 10 }, 30, kSolidsAdmeshColour), 2666.7, 0 },
        { "cylinder", SR3Dshapes::cylinder({ 0, 0, 0 }, 10, 20, kSolidsAdmeshColour, 60), 6271.7, 0 },
        { "cone", SR3Dshapes::cone({ 0, 0, 0 }, 10, 20, kSolidsAdmeshColour, 0, 60, 60), 2090.6, 0 },
        { "truncated cone", SR3Dshapes::tcone({ 0, 0, 0 }, 10, third, 20, kSolidsAdmeshColour, 60), 4413.4, 0 },
        { "tube", SR3Dshapes::tube({ 0, 0, 0 }, third, 10, 20, kSolidsAdmeshColour, 60), 3484.3, 0 },
        { "sphere", SR3Dshapes::sphere({ 0, 10, 0 }, 10, kSolidsAdmeshColour, 0, 60, 60, false), 4178.3, 0 },
        { "dome", SR3Dshapes::sphere({ 0, 0, 0 }, 10, kSolidsAdmeshColour, 0.5f, 30, 60, false), 2089.1, 0 },
        { "torus", SR3Dshapes::torus({ 0, third, 0 }, 20, third, kSolidsAdmeshColour, 32, 60), 17401.6, 0 },
    };
    t3dtest::TempDir dir;
    for (const Solid& s : solids) {
        const std::string path = dir.file(std::string(s.name) + ".stl");
        ASSERT_TRUE(t3dtest::writeMeshesStl(path, { &s.mesh }));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
        ASSERT_TRUE(r.ran) << r.text;
        if (s.facets) {
            EXPECT_EQ(r.facets, s.facets) << s.name;
        }
        EXPECT_NEAR(r.volume, s.volume, s.volume * 0.005) << s.name << "\n" << r.text;
        EXPECT_EQ(r.parts, 1) << s.name;
        EXPECT_EQ(r.facetsReversed, 0) << s.name;
        EXPECT_EQ(r.backwardsEdges, 0) << s.name;
        // admesh counts here the facets it had to add to close the solid, so zero means that the
        // mesh was closed as written.
        EXPECT_EQ(r.facetsAdded, 0) << s.name << " has holes";
        EXPECT_EQ(r.edgesFixed, 0) << s.name << " needed the nearby search";
        EXPECT_EQ(r.disconnected, 0) << s.name << " has open edges";
        EXPECT_EQ(r.degenerate, 0) << s.name << " has facets without area";
    }
}

// Every lithophane kind, made as the lithophane import makes it from a picture with light and dark
// parts: one closed part, no open edge, no facet without area, facing outwards.
TEST(shapes_solids_admesh, everyLithophaneKindIsClosedAndClean)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // The pattern wraps at 256, which puts nearly white next to nearly black: along the first row
    // column 11 gives 253 and column 12 gives 276 - 256 = 20. Such steep steps are the hard case
    // for a surface that must stay closed.
    shapetest::RgbaImage image = shapetest::greyImage(48, 30, [](unsigned c, unsigned r) {
        return int((c * 23 + r * 41) % 256);
    });
    // Only the arc differs between the tubes, in radians. A full turn has to join up with itself,
    // while a part of a turn needs its two ends closed.
    const auto tube = [&](float arc) {
        return SR3Dshapes::imageMeshTube(SR3Dmesh::ID_IMAGE_TUBE, image.data(), image.width, image.height,
                                         image.pitch(), 4, { 0, 0, 0 }, 40.0f, 3.0f, arc, kSolidsAdmeshColour, 0.7f, true);
    };
    struct Kind {
        const char* name;
        SR3Dmesh mesh;
    };
    // The flat kinds are 4.8 by 3, the proportions of the 48 by 30 picture.
    const Kind kinds[] = {
        { "flat", SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_FLAT, image.data(), image.width, image.height,
                                        image.pitch(), 4, { 0, 0, 0 }, { 4.8f, 3, 3 }, kSolidsAdmeshColour, 0.7f, true) },
        { "relief", SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_RELIEF, image.data(), image.width, image.height,
                                          image.pitch(), 4, { 0, 0, 0 }, { 4.8f, 15, 3 }, kSolidsAdmeshColour, 3.0f, false) },
        { "tube", tube(6.2831855f) },
        { "half tube", tube(3.1415927f) },
        { "third tube", tube(2.0941856f) },
        { "quarter tube", tube(1.5707964f) },
    };
    t3dtest::TempDir dir;
    for (const Kind& k : kinds) {
        // A mesh with nothing to draw would pass the checks that count faults, so it's stopped
        // here first.
        ASSERT_GT(k.mesh.drawCount, 0u) << k.name;
        const std::string path = dir.file(std::string(k.name) + ".stl");
        ASSERT_TRUE(t3dtest::writeMeshesStl(path, { &k.mesh }));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
        ASSERT_TRUE(r.ran) << r.text;
        EXPECT_EQ(r.disconnected, 0) << k.name << " has open edges\n" << r.text;
        EXPECT_EQ(r.degenerate, 0) << k.name;
        EXPECT_EQ(r.parts, 1) << k.name;
        EXPECT_EQ(r.facetsReversed, 0) << k.name << " faces inwards somewhere";
        EXPECT_EQ(r.backwardsEdges, 0) << k.name;
        // The volume depends on the picture, so only its sign is checked: a solid turned inside
        // out would come out negative.
        EXPECT_GT(r.volume, 0.0) << k.name;
    }
}

// Pins down how the spring differs from the solids above. Closing its ends or turning its winding
// round makes this test fail, and the expectations then have to change along with the shape.
TEST(shapes_solids_admesh, springIsAnOpenHelixWoundTheOtherWay)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const SR3Dmesh spring = SR3Dshapes::spring({ 0, 0, 0 }, 20, 30, 3, 2, kSolidsAdmeshColour, 16, 60);
    t3dtest::TempDir dir;
    const std::string path = dir.file("spring.stl");
    ASSERT_TRUE(t3dtest::writeMeshesStl(path, { &spring }));
    const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
    ASSERT_TRUE(r.ran) << r.text;
    // Open ends: admesh closes the two end circles itself, and the whole helix faces inwards.
    EXPECT_GT(r.facetsAdded, 0);
    // More than half, not all: the count only has to show that the helix as a whole is wound
    // inwards, whatever admesh does with the facets it adds at the ends.
    EXPECT_GT(r.facetsReversed, r.facets / 2) << r.text;
}
