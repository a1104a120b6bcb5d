// The products that add their own models to a scene. Footprints, which stacking reads, are made
// without GL, so these need no context.
#include <gtest/gtest.h>

#include "shapes/ExtrudeProducts.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshStl.h"
#include "tests/shapes/DesignPaths.h"
#include "tests/shapes/TestScene.h"
#include "tests/support/MeshEdges.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using shapetest::circleContour;
using shapetest::extentOf;
using shapetest::pathOf;
using shapetest::squareContour;

namespace {

// Handed to the builders below and read back from the lid's material.ambient in the jewellery box
// test.
constexpr unsigned kSceneProductsColour = 0xff4488cc;
// Much wider than the widest product here, the 53 units across of the jewellery box, so the tests
// can expect radii and heights just as drawn.
const CIwFVec3 kBed { 200, 200, 180 };

// gtest makes a new fixture for each test, so a test starts with an empty pool and root and can
// address its first mesh and model as index 0.
class shapes_scene_products : public ::testing::Test {
protected:
    shapetest::TestScene scene;
};

}  // namespace

TEST_F(shapes_scene_products, plainExtrusionKeepsHolesAndStacksOverlaps)
{
    // A ring (odd rule: the inner circle is a hole) and, in a second call, two overlapping squares.
    std::vector<BezierPath> ring { pathOf({ circleContour(0, 0, 20), circleContour(0, 0, 10) }) };
    ASSERT_EQ(extrude::create(&scene, ring, 2, kSceneProductsColour, false, kBed, 0.1f), extrude::ProductResult::Built);
    ASSERT_EQ(scene.pool.meshList.size(), 1u);
    // The inner radius is that of the hole and the outer that of the outline. The tolerance is
    // there because a circle is flattened to straight segments.
    const shapetest::Extent e = extentOf(scene.pool.meshList[0]);
    EXPECT_NEAR(e.rMin, 10.0f, 0.05f);
    EXPECT_NEAR(e.rMax, 20.0f, 0.05f);
    ASSERT_EQ(scene.root.models.size(), 1u);
    EXPECT_TRUE(scene.root.models[0].selected);
    EXPECT_EQ(scene.root.models[0].modelType, SR3DsceneModel::TYPE_GROUP);

    // Two paths, not one path with two contours as in the ring, so each square becomes a child of
    // its own that can be raised by itself.
    std::vector<BezierPath> squares { pathOf({ squareContour(0, 0, 20) }), pathOf({ squareContour(10, 10, 20) }) };
    ASSERT_EQ(extrude::create(&scene, squares, 2, kSceneProductsColour, true, kBed, 0.1f), extrude::ProductResult::Built);
    ASSERT_EQ(scene.root.models.size(), 2u);
    const SR3DsceneModel& group = scene.root.models[1];
    ASSERT_EQ(group.children.size(), 2u);
    // Both squares are 2 high. The first stands at 0 .. 2, the second overlaps it and so starts
    // where it ends, at 2, which puts the top of the group at 2 + 2 = 4.
    EXPECT_FLOAT_EQ(group.children[0].box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(group.children[1].box.min.y, 2.0f);
    EXPECT_FLOAT_EQ(group.box.max.y, 4.0f);
    // Centred on the bed by the fitting step.
    EXPECT_NEAR(group.box.min.x + group.box.max.x, 0.0f, 1e-3f);
    // No undo record, and the earlier model keeps its selection.
    EXPECT_TRUE(scene.undoRecords.empty());
    // One group from each call: the second call must not deselect what the first one selected.
    EXPECT_EQ(scene.selectedCount(), 2u);
}

// The builders share one contract: a design that encloses no area gives Empty and leaves both the
// models and the pool as they were, with no half-built box or plate around the missing design.
TEST_F(shapes_scene_products, designWithoutTrianglesAddsNothing)
{
    // Two points enclose no area, and the second path below has no contour at all, so both ways of
    // having nothing to fill go through each builder.
    BezierContour line;
    line.addPoint({ 0, 0 });
    line.addPoint({ 40, 0 });
    std::vector<BezierPath> paths { pathOf({ line }), BezierPath() };
    using Builder = extrude::ProductResult (*)(IShapeScene*, std::vector<BezierPath>&);
    // The builders take different parameters, so each is wrapped in a lambda of one common
    // signature. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers; the colour and the bed are constants at namespace scope and need no capture.
    const Builder builders[] = {
        [](IShapeScene* s, std::vector<BezierPath>& p) { return extrude::create(s, p, 2, kSceneProductsColour, true, kBed, 0.1f); },
        [](IShapeScene* s, std::vector<BezierPath>& p) {
            return extrude::createJewelleryBox(s, p, 2, kSceneProductsColour, true, kBed, true, 0.1f);
        },
        [](IShapeScene* s, std::vector<BezierPath>& p) {
            return extrude::createStencilBox(s, p, kSceneProductsColour, true, kBed, 0.1f);
        },
        [](IShapeScene* s, std::vector<BezierPath>& p) { return extrude::createPendant(s, p, kSceneProductsColour, true, kBed, 0.1f); },
    };
    // Scene and paths are shared by all the turns, so anything one builder left behind would also
    // show in the checks of the next.
    for (Builder build : builders) {
        EXPECT_EQ(build(&scene, paths), extrude::ProductResult::Empty);
        EXPECT_TRUE(scene.root.models.empty());
        EXPECT_TRUE(scene.pool.meshList.empty());
    }
}

TEST_F(shapes_scene_products, aStraightLineAmongShapesIsLeftOutOfTheExtrusion)
{
    // A line drawn as a curve whose handles lie on it (as drawings write lines) flattens to a run of
    // points in a row: a contour of no area, whose extrusion is two side walls back to back.
    BezierContour line;
    // Handles are relative to their point: the control points lie at x = 13 and x = 40 - 13 = 27,
    // all on y = -40.
    line.addPoint({ 0, -40 }, { 0, 0 }, { 13, 0 });
    line.addPoint({ 40, -40 }, { -13, 0 }, { 0, 0 });
    std::vector<BezierPath> paths { pathOf({ line }), pathOf({ circleContour(0, 0, 20) }) };
    ASSERT_EQ(extrude::create(&scene, paths, 2, kSceneProductsColour, false, kBed, 0.1f), extrude::ProductResult::Built);
    ASSERT_EQ(scene.pool.meshList.size(), 1u);
    // Two paths went in and one mesh came out. Had the line been merged into it, its far end at
    // (40, -40) would have stretched the mesh well past radius 20.
    EXPECT_NEAR(extentOf(scene.pool.meshList[0]).rMax, 20.0f, 0.05f);
    ASSERT_EQ(scene.root.models.size(), 1u);
    EXPECT_EQ(scene.root.models[0].children.size(), 1u);
}

TEST_F(shapes_scene_products, jewelleryBoxPiecesFollowTheOutline)
{
    // With a circle as the outline each piece is a disc or a ring, so two radii and two heights
    // describe it fully.
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20) }) };
    ASSERT_EQ(extrude::createJewelleryBox(&scene, paths, 2, kSceneProductsColour, false, kBed, true, 0.1f),
              extrude::ProductResult::Built);
    // Box: base, wall, lip; lid: plate, rim, insert; then the design.
    ASSERT_EQ(scene.pool.meshList.size(), 7u);
    struct Expect {
        const char* piece;
        float rMin, rMax, yMin, yMax;  // rMin < 0: a filled disc
    };
    // Radii are the design's 20 plus an offset, the wall for example 20 + 1.5 to 20 + 6.5. The
    // numbers also hold the fit: the insert (19.5) goes inside the lip (from 20.5), and the rim
    // (from 23.5) goes around it (to 22.5), each with 1 to spare. Rows stand in the order of the
    // pool, since the loop uses one index for both.
    const Expect table[] = { { "base plate", -1, 25, 0, 2 },  { "wall", 21.5f, 26.5f, 0, 15 },
                             { "lip", 20.5f, 22.5f, 13, 17 }, { "lid plate", -1, 25, 3, 5 },
                             { "rim", 23.5f, 26.5f, 0, 7 },   { "insert", -1, 19.5f, 0, 3 },
                             { "design", -1, 20, 0, 2 } };
    for (size_t i = 0; i < 7; ++i) {
        const Expect& x = table[i];
        // Heights here are those of the meshes themselves, before a model moves them: the design
        // reads 0 .. 2, though in the scene it ends up at 25 .. 27.
        const shapetest::Extent e = extentOf(scene.pool.meshList[i]);
        if (x.rMin >= 0) {
            EXPECT_NEAR(e.rMin, x.rMin, 0.06f) << x.piece;
        }
        EXPECT_NEAR(e.rMax, x.rMax, 0.06f) << x.piece;
        EXPECT_FLOAT_EQ(e.yMin, x.yMin) << x.piece;
        EXPECT_FLOAT_EQ(e.yMax, x.yMax) << x.piece;
    }
    // Two root models, both selected: the box, then the lid with the design raised by 20.
    ASSERT_EQ(scene.root.models.size(), 2u);
    const SR3DsceneModel& box = scene.root.models[0];
    const SR3DsceneModel& lid = scene.root.models[1];
    EXPECT_TRUE(box.selected && lid.selected);
    EXPECT_FLOAT_EQ(box.box.max.y, 17.0f);
    EXPECT_FLOAT_EQ(lid.box.min.y, 20.0f);
    EXPECT_FLOAT_EQ(lid.box.max.y, 27.0f);  // design on the lid plate: 5 .. 7, raised by 20
    EXPECT_EQ(lid.material.ambient, kSceneProductsColour);
    // The test doesn't call calcBounds, so the builder itself has to bring the root's box up to
    // date.
    EXPECT_FLOAT_EQ(scene.root.box.max.y, 27.0f);
    EXPECT_TRUE(scene.undoRecords.empty());
}

TEST_F(shapes_scene_products, stencilBoxAddsBoxAndStencilLidAndUpdatesTheSceneBox)
{
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20) }) };
    // Works out the root's box while the scene is still empty, so the bounds read at the end must
    // come from createStencilBox.
    scene.root.calcBounds(false, nullptr);
    ASSERT_EQ(extrude::createStencilBox(&scene, paths, kSceneProductsColour, true, kBed, 0.1f), extrude::ProductResult::Built);
    ASSERT_EQ(scene.root.models.size(), 2u);
    const SR3DsceneModel& lid = scene.root.models[1];
    EXPECT_TRUE(scene.root.models[0].selected && lid.selected);
    ASSERT_EQ(lid.children.size(), 3u);  // rim, stencil plate, lid plate with insert
    EXPECT_FLOAT_EQ(lid.box.min.y, 20.0f);
    EXPECT_FLOAT_EQ(lid.box.max.y, 27.0f);
    // The scene's box holds the new models.
    EXPECT_FLOAT_EQ(scene.root.box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(scene.root.box.max.y, 27.0f);
    // The outer radius is 20 + 6.5, as for the jewellery box, and the product is centred on x = 0.
    EXPECT_NEAR(scene.root.box.max.x, 26.5f, 0.1f);
}

TEST_F(shapes_scene_products, pendantPlateKeepsNoHoleWhileTheDesignDoes)
{
    // One path with two contours, the same ring as in the plain extrusion: the design has a hole
    // that the plate must not take over.
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20), circleContour(0, 0, 10) }) };
    ASSERT_EQ(extrude::createPendant(&scene, paths, kSceneProductsColour, false, kBed, 0.1f), extrude::ProductResult::Built);
    // Plate (disc to 23), rim (22 .. 24), design ring raised to 2 .. 5.
    ASSERT_EQ(scene.pool.meshList.size(), 3u);
    const shapetest::Extent plate = extentOf(scene.pool.meshList[0]);
    const shapetest::Extent design = extentOf(scene.pool.meshList[2]);
    EXPECT_NEAR(plate.rMax, 23.0f, 0.06f);
    // The bottom cap is the whole disc: holes vanish in the union.
    float capArea = 0;
    const SR3Dmesh& plateMesh = scene.pool.meshList[0];
    // Three vertices in a row make a triangle and norms runs parallel to verts. Facets of the
    // bottom cap point straight down while those of the side wall are level, so -0.5 parts them.
    // Half the length of the cross product is a triangle's area.
    for (size_t i = 0; i + 2 < plateMesh.verts.size(); i += 3) {
        if (plateMesh.norms[i].y < -0.5f)
            capArea += ((plateMesh.verts[i + 1] - plateMesh.verts[i]) ^ (plateMesh.verts[i + 2] - plateMesh.verts[i]))
                           .GetLength() / 2;
    }
    // About 1662. A hole of radius 10 would take away 314, far more than the tolerance, which only
    // has to cover the circle being a polygon.
    EXPECT_NEAR(capArea, 3.1415927f * 23 * 23, 10.0f);
    EXPECT_NEAR(design.rMin, 10.0f, 0.06f);
    ASSERT_EQ(scene.root.models.size(), 1u);
    const SR3DsceneModel& pendant = scene.root.models[0];
    EXPECT_TRUE(pendant.selected);
    EXPECT_FLOAT_EQ(pendant.box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(pendant.box.max.y, 5.0f);
    ASSERT_EQ(pendant.children.size(), 2u);
    // The design stands on the 2 high plate and is 3 high, hence the pendant's top at 5.
    EXPECT_FLOAT_EQ(pendant.children[1].box.min.y, 2.0f);
}

TEST_F(shapes_scene_products, jewelleryBoxShellsAreClosedAndSized)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20) }) };
    ASSERT_EQ(extrude::createJewelleryBox(&scene, paths, 2, kSceneProductsColour, false, kBed, true, 0.1f),
              extrude::ProductResult::Built);
    ASSERT_EQ(scene.pool.meshList.size(), 7u);
    const float pi = 3.1415927f;
    const struct {
        const char* what;
        size_t mesh;
        // The numbers in brackets are differences of squared radii, for the wall 26.5 * 26.5 -
        // 21.5 * 21.5 = 702.25 - 462.25. Rows carry their own pool index because mesh 3 is not
        // among them. If a radius or height changes in the table of the test above, it has to
        // change here too.
        double volume;  // discs and rings of the radii above, times their height
    } shells[] = { { "base plate", 0, pi * 625 * 2 },       { "wall", 1, pi * (702.25 - 462.25) * 15 },
                   { "lip", 2, pi * (506.25 - 420.25) * 4 }, { "rim", 4, pi * (702.25 - 552.25) * 7 },
                   { "insert", 5, pi * 380.25 * 3 },         { "design", 6, pi * 400 * 2 } };
    t3dtest::TempDir dir;
    for (const auto& s : shells) {
        // The same file is written again on each turn, so the report has to be taken before the
        // next shell.
        const std::string path = dir.file("shell.stl");
        ASSERT_TRUE(t3dtest::writeMeshesStl(path, { &scene.pool.meshList[s.mesh] }));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
        ASSERT_TRUE(r.ran) << r.text;
        // One per cent leaves room for polygons, which enclose a little less than the circles they
        // follow.
        EXPECT_NEAR(r.volume, s.volume, s.volume * 0.01) << s.what << "\n" << r.text;
        EXPECT_EQ(r.parts, 1) << s.what;
        EXPECT_EQ(r.facetsReversed, 0) << s.what;
        EXPECT_EQ(r.backwardsEdges, 0) << s.what;
        EXPECT_EQ(r.facetsAdded, 0) << s.what;
        std::vector<float> soup;
        t3dtest::appendMeshTriangles(scene.pool.meshList[s.mesh], soup);
        const t3dtest::MeshEdgeReport edges = t3dtest::checkMeshEdges(soup);
        EXPECT_TRUE(edges.sound()) << s.what << ": " << edges.describe();
        // Asked for on top of sound(): a circle has no corner where it touches itself, so no edge
        // here has a reason to carry more than two facets.
        EXPECT_EQ(edges.crowded, 0u) << s.what;
    }
}
