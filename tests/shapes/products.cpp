// Design products that only write meshes, and the steps all products share.
#include <gtest/gtest.h>

#include "designformats/svg/SVGHelper.h"
#include "geometry2d/extrude.h"
#include "model/SR3DsceneModel.h"
#include "shapes/ExtrudeProducts.h"
#include "shapes/TrazioFileImport.h"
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

constexpr unsigned kProductsColour = 0xff2040ff;

// n vertices of degenerate triangles, with upward normals.
void triangleSoup(size_t n, std::vector<CIwFVec3>& positions, std::vector<CIwFVec3>& normals)
{
    positions.assign(n, CIwFVec3 { 1, 2, 3 });
    normals.assign(n, CIwFVec3 { 0, 1, 0 });
}

}  // namespace

TEST(shapes_products, meshesSplitAtTheVertexCapAndWeldTheRun)
{
    struct Case {
        size_t vertices;
        std::vector<size_t> meshSizes;
        bool welded;
    };
    const Case cases[] = { { 65529, { 65529 }, false }, { 65532, { 65529, 3 }, true }, { 0, {}, false } };
    for (const Case& c : cases) {
        SR3DmeshPool pool;
        std::vector<CIwFVec3> positions, normals;
        triangleSoup(c.vertices, positions, normals);
        bbox3d box;
        ASSERT_TRUE(extrude::createMeshes(&pool, positions, normals, box, kProductsColour));
        ASSERT_EQ(pool.meshList.size(), c.meshSizes.size()) << c.vertices;
        for (size_t i = 0; i < c.meshSizes.size(); ++i) {
            const SR3Dmesh& m = pool.meshList[i];
            EXPECT_EQ(m.verts.size(), c.meshSizes[i]);
            EXPECT_EQ(m.drawCount, c.meshSizes[i]);
            EXPECT_EQ(m.indices.back(), c.meshSizes[i] - 1);
            EXPECT_EQ(m.welded, c.welded);
            EXPECT_EQ(m.material.ambient, kProductsColour);
        }
        if (c.welded) {
            // The split list groups as one welded sub-group.
            SR3DsceneModel group;
            group.newGroup(&pool, -1, 0, unsigned(pool.meshList.size()), kProductsColour, false, false);
            ASSERT_EQ(group.children.size(), 1u);
            EXPECT_EQ(group.children[0].weldedGroup, 1);
            EXPECT_EQ(group.children[0].children.size(), 2u);
        }
    }
}

TEST(shapes_products, fittingShrinksOnlyXAndZAndCentresOnTheBed)
{
    struct Case {
        float halfWidth;  // square product from -w..w shifted by (30, 7, -12)
        float expectScale;
    };
    const CIwFVec3 limit { 200, 200, 180 };
    // Half-diagonal radius: 50 fits as it is; 400 is halved.
    for (const Case c : { Case { 50.0f / std::sqrt(2.0f), 1.0f }, Case { 400.0f / std::sqrt(2.0f), 0.5f } }) {
        SR3DmeshPool pool;
        pool.appendMesh(SR3Dmesh());  // a mesh before the product is left alone
        const float w = c.halfWidth;
        std::vector<CIwFVec3> positions { { 30 - w, 7, -12 - w }, { 30 + w, 7, -12 + w }, { 30 + w, 17, -12 - w } };
        std::vector<CIwFVec3> normals(3, CIwFVec3 { 0, 1, 0 });
        bbox3d box;
        ASSERT_TRUE(extrude::createMeshes(&pool, positions, normals, box, kProductsColour));
        EXPECT_NEAR(box.radius, w * std::sqrt(2.0f), 1e-3f);
        extrude::rescaleCentre(&pool, box, 1, limit);
        const SR3Dmesh& m = pool.meshList[1];
        EXPECT_NEAR(m.verts[0].x, -w * c.expectScale, 1e-3f);
        EXPECT_NEAR(m.verts[1].z, w * c.expectScale, 1e-3f);
        EXPECT_EQ(m.verts[0].y, 0.0f);
        EXPECT_EQ(m.verts[2].y, 10.0f);  // heights as built
        EXPECT_EQ(box.min.y, 0.0f);
        EXPECT_NEAR(box.min.x + box.max.x, 0.0f, 1e-3f);
        EXPECT_NEAR(box.min.z + box.max.z, 0.0f, 1e-3f);
        EXPECT_EQ(m.box.min.y, 0.0f);
        EXPECT_TRUE(pool.meshList[0].verts.empty());
    }
}

TEST(shapes_products, strokeScaleFollowsTheDesignRadius)
{
    struct Case {
        float radius;
        bool rescale;
        float scale;
    };
    for (const Case c : { Case { 55, true, 1 }, Case { 110, true, 2 }, Case { 20, true, 1 }, Case { 110, false, 1 } }) {
        std::vector<BezierPath> paths { pathOf({ circleContour(300, -40, c.radius) }) };
        EXPECT_NEAR(extrude::designRadius(paths), c.radius, 1e-3f);
        EXPECT_NEAR(extrude::strokeScale(paths, c.rescale), c.scale, 1e-5f) << c.radius;
    }
    EXPECT_EQ(extrude::designRadius({}), 0.0f);
}

// A fitted product is measured from its pieces' outlines alone, without their triangles, walls or
// meshes; it must land exactly where one measured from its written meshes lands: the same box, so
// the same placement and the same vertices to the bit. Each drawing's paths as their odd-rule
// extrusions and as cutter bands (united strokes, wide ones crossing themselves at sharp corners).
TEST(shapes_products, measuringByOutlinesPlacesAsMeasuringByMeshes)
{
    const char* const drawings[] = { "shapes/stars-over-bars.svg", "shapes/flag-rays.svg", "shapes/holes.svg",
                                     "shapes/self-crossing.svg", "shapes/slow-cookie-cutter.svg",
                                     "shapes/touching-rects.svg" };
    for (const char* drawing : drawings) {
        SCOPED_TRACE(drawing);
        std::vector<BezierPath> paths;
        SVGHelper(t3dtest::fixture(drawing)).parse(paths);
        ASSERT_FALSE(paths.empty());
        std::vector<LinearPath> pieces;
        for (const BezierPath& p : paths) {
            LinearPath flat;
            BezierPath copy = p;
            extrude::tessBezierPath(copy, flat, 0.1f);
            pieces.push_back(flat);
            for (const BezierContour& c : p.contours)
                if (c.anchors.size() >= 3)
                    pieces.push_back(c.asThickLinearPath(6.0f));
        }
        const extrude::PlacedBuild build = [&](SR3DmeshPool* into, bbox3d& grown, const extrude::Placement& place) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                const extrude::ProductResult r = i % 2 == 0
                    ? extrude::createOddRuleGeometry(pieces[i], into, grown, kProductsColour, 2.0f, place)
                    : extrude::createGeometry(pieces[i], into, grown, kProductsColour, { 0, 2, 0 }, { 0, 3, 0 }, place);
                if (r != extrude::ProductResult::Built)
                    return r;
            }
            return extrude::ProductResult::Built;
        };
        const CIwFVec3 limit { 60, 60, 180 };
        SR3DmeshPool byMeshes, byOutlines, asBuilt;
        bbox3d meshesBox, outlinesBox;
        ASSERT_EQ(extrude::buildFitted(&byMeshes, meshesBox, true, limit, build, &asBuilt), extrude::ProductResult::Built);
        ASSERT_EQ(extrude::buildFitted(&byOutlines, outlinesBox, true, limit, build), extrude::ProductResult::Built);
        ASSERT_FALSE(asBuilt.meshList.empty());
        EXPECT_EQ(outlinesBox.min, meshesBox.min);
        EXPECT_EQ(outlinesBox.max, meshesBox.max);
        ASSERT_EQ(byOutlines.meshList.size(), byMeshes.meshList.size());
        for (size_t m = 0; m < byMeshes.meshList.size(); ++m)
            EXPECT_TRUE(byOutlines.meshList[m].verts == byMeshes.meshList[m].verts) << "mesh " << m;
    }
}

// A cutter strokes every path nine times and measures each band before building it: of a star of
// 61 points joined 30 places on (1,769 crossings, about four times as many in each band's two
// outlines) that is far more sweeping than one tessellation may do, so the cutter is refused as
// too complex before anything is written. The star's own extrusion is one piece and is built.
TEST(shapes_products, cutterOfADrawingCrossingItselfThousandsOfTimesIsRefusedOnce)
{
    BezierContour star;
    const int n = 61, k = 30;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * double((i * k) % n) / n;
        star.addPoint({ float(50.0 * std::cos(a)), float(50.0 * std::sin(a)) });
    }
    star.closed = 1;
    std::vector<BezierPath> paths { pathOf({ star }) };
    SR3DmeshPool pool;
    EXPECT_EQ(extrude::createCookieCutter(&pool, paths, kProductsColour, true, { 200, 200, 180 }),
              extrude::ProductResult::TooComplex);
    EXPECT_TRUE(pool.meshList.empty());
    LinearPath flat;
    extrude::tessBezierPath(paths[0], flat, 0.1f);
    bbox3d box;
    EXPECT_EQ(extrude::createOddRuleGeometry(flat, &pool, box, kProductsColour, 2.0f), extrude::ProductResult::Built);
    EXPECT_FALSE(pool.meshList.empty());
}

// The bands of a path lying inside the bands measured before it cannot grow the cutter's box and
// are not swept for it, but the sweeping they would have taken still counts against the cutter:
// a star of 33 points joined 16 places on inside a square is refused as it was when every band
// was swept, and a star of 31 points is built.
TEST(shapes_products, cutterBandsInsideTheMeasuredBoxStillCountTheirWork)
{
    const struct {
        int points, step;
        extrude::ProductResult result;
    } cases[] = { { 31, 15, extrude::ProductResult::Built }, { 33, 16, extrude::ProductResult::TooComplex } };
    for (const auto& c : cases) {
        BezierContour star;
        for (int i = 0; i < c.points; ++i) {
            const double a = 2.0 * 3.14159265358979 * double((i * c.step) % c.points) / c.points;
            star.addPoint({ float(100.0 + 40.0 * std::cos(a)), float(100.0 + 40.0 * std::sin(a)) });
        }
        star.closed = 1;
        std::vector<BezierPath> paths { pathOf({ squareContour(0, 0, 200) }), pathOf({ star }) };
        SR3DmeshPool pool;
        EXPECT_EQ(extrude::createCookieCutter(&pool, paths, kProductsColour, true, { 200, 200, 180 }), c.result)
            << c.points;
    }
}

TEST(shapes_products, cookieCutterFlangeWallAndEdgeRadii)
{
    SR3DmeshPool pool;
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20) }) };
    ASSERT_EQ(extrude::createCookieCutter(&pool, paths, kProductsColour, false, { 200, 200, 180 }),
              extrude::ProductResult::Built);
    // Flange, wall, then the seven edge bands above the wall's top, one mesh each: the edge's first
    // band, as wide as the wall, is the wall's top quarter.
    ASSERT_EQ(pool.meshList.size(), 9u);
    struct Expect {
        size_t mesh;
        float rMin, rMax, yMin, yMax;
    };
    const Expect table[] = { { 0, 15, 25, 0, 2 },
                             { 1, 19.5f, 20.5f, 2, 12.25f },
                             { 2, 19.55625f, 20.44375f, 12.25f, 12.5f },
                             { 8, 19.89375f, 20.10625f, 13.75f, 14 } };
    for (const Expect& e : table) {
        const shapetest::Extent x = extentOf(pool.meshList[e.mesh]);
        EXPECT_NEAR(x.rMin, e.rMin, 0.05f) << e.mesh;
        EXPECT_NEAR(x.rMax, e.rMax, 0.05f) << e.mesh;
        EXPECT_FLOAT_EQ(x.yMin, e.yMin) << e.mesh;
        EXPECT_FLOAT_EQ(x.yMax, e.yMax) << e.mesh;
    }
}

TEST(shapes_products, cookieCutterDoublesItsStrokesForLargeDesignsThenFits)
{
    SR3DmeshPool pool;
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 110) }) };
    ASSERT_EQ(extrude::createCookieCutter(&pool, paths, kProductsColour, true, { 100, 100, 180 }),
              extrude::ProductResult::Built);
    // Flange 100..120 before fitting; the fit to radius 100 scales x and z by 100 / (120 * sqrt 2).
    const float f = 100.0f / (120.0f * std::sqrt(2.0f));
    const shapetest::Extent flange = extentOf(pool.meshList[0]);
    EXPECT_NEAR(flange.rMin, 100.0f * f, 0.2f);
    EXPECT_NEAR(flange.rMax, 120.0f * f, 0.2f);
    ASSERT_EQ(pool.meshList.size(), 9u);
    const shapetest::Extent top = extentOf(pool.meshList[8]);
    EXPECT_NEAR(top.rMax - top.rMin, 0.425f * f, 0.02f);
    EXPECT_FLOAT_EQ(top.yMax, 14.0f);
}

TEST(shapes_products, cutterAndStencilShellsAreClosedAndSized)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    SR3DmeshPool pool;
    std::vector<BezierPath> circle { pathOf({ circleContour(0, 0, 20) }) };
    ASSERT_EQ(extrude::createCookieCutter(&pool, circle, kProductsColour, false, { 200, 200, 180 }),
              extrude::ProductResult::Built);
    std::vector<BezierPath> ring { pathOf({ circleContour(0, 0, 20), circleContour(0, 0, 10) }) };
    ASSERT_EQ(extrude::createStencil(&pool, ring, kProductsColour, false, { 200, 200, 180 }, true, 0.1f),
              extrude::ProductResult::Built);
    t3dtest::TempDir dir;
    const struct {
        const char* what;
        size_t mesh;
        double volume;
        int parts;
    } shells[] = { { "flange", 0, 2513.3, 1 },
                   // With the edge's first band: 10.25 tall.
                   { "wall", 1, 1288.1, 1 },
                   // The frame 50 x 50 less the ring, 2 tall; the disc inside the ring is an island.
                   { "stencil", 9, 3115.0, 2 } };
    for (const auto& s : shells) {
        const std::string path = dir.file("shell.stl");
        ASSERT_TRUE(t3dtest::writeMeshesStl(path, { &pool.meshList[s.mesh] }));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
        ASSERT_TRUE(r.ran) << r.text;
        EXPECT_NEAR(r.volume, s.volume, s.volume * 0.01) << s.what << "\n" << r.text;
        EXPECT_EQ(r.parts, s.parts) << s.what;
        EXPECT_EQ(r.facetsReversed, 0) << s.what;
        EXPECT_EQ(r.backwardsEdges, 0) << s.what;
        EXPECT_EQ(r.facetsAdded, 0) << s.what;
        // admesh matches edges loosely; this check counts every edge's uses by exact position.
        std::vector<float> soup;
        t3dtest::appendMeshTriangles(pool.meshList[s.mesh], soup);
        const t3dtest::MeshEdgeReport edges = t3dtest::checkMeshEdges(soup);
        EXPECT_TRUE(edges.sound()) << s.what << ": " << edges.describe();
        EXPECT_EQ(edges.crowded, 0u) << s.what;
    }
}

TEST(shapes_products, stencilCutsTheDesignOutOfAFramedPlate)
{
    SR3DmeshPool pool;
    // A ring: the plate gets a ring-shaped hole with a solid island inside.
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20), circleContour(0, 0, 10) }) };
    ASSERT_EQ(extrude::createStencil(&pool, paths, kProductsColour, false, { 200, 200, 180 }, true, 0.1f),
              extrude::ProductResult::Built);
    ASSERT_EQ(pool.meshList.size(), 1u);
    const SR3Dmesh& plate = pool.meshList[0];
    // The frame lies exactly 5 outside the flattened design's box.
    EXPECT_FLOAT_EQ(plate.box.min.x, -25.0f);
    EXPECT_FLOAT_EQ(plate.box.max.z, 25.0f);
    EXPECT_EQ(plate.box.min.y, 0.0f);
    EXPECT_EQ(plate.box.max.y, 2.0f);
    // Top-cap triangles: none between radius 10 and 20, some inside 10 (the island).
    bool island = false, inRing = false;
    for (size_t i = 0; i + 2 < plate.verts.size(); i += 3) {
        if (plate.norms[i].y < 0.5f)
            continue;
        const CIwFVec3 c = (plate.verts[i] + plate.verts[i + 1] + plate.verts[i + 2]) / 3.0f;
        const float r = std::hypot(c.x, c.z);
        island = island || r < 9.5f;
        inRing = inRing || (r > 10.5f && r < 19.5f);
    }
    EXPECT_TRUE(island);
    EXPECT_FALSE(inRing);
}

TEST(shapes_products, stencilOfNothingMakesNoFrame)
{
    SR3DmeshPool pool;
    BezierContour speck;
    speck.addPoint({ 3, 3 });
    std::vector<BezierPath> paths { pathOf({ speck }), BezierPath() };
    EXPECT_EQ(extrude::createStencil(&pool, paths, kProductsColour, true, { 200, 200, 180 }, true, 0.1f),
              extrude::ProductResult::Empty);
    EXPECT_TRUE(pool.meshList.empty());
    EXPECT_EQ(extrude::createCookieCutter(&pool, paths, kProductsColour, true, { 200, 200, 180 }),
              extrude::ProductResult::Empty);
    EXPECT_TRUE(pool.meshList.empty());
}

TEST(shapes_products, wallsBaseOutlinesOfACircle)
{
    std::vector<BezierPath> paths { pathOf({ circleContour(0, 0, 20) }) };
    LinearPath base, wall, lip, rim, insert;
    extrude::createWallsBase(paths, base, wall, lip, rim, insert, 5, 2.5f, 1.5f, false);
    const auto radii = [](const LinearContour& c) {
        float lo = 1e30f, hi = 0;
        for (const CIwFVec2& p : c.points) {
            lo = std::min(lo, p.GetLength());
            hi = std::max(hi, p.GetLength());
        }
        return std::pair<float, float> { lo, hi };
    };
    ASSERT_EQ(base.contours.size(), 1u);
    EXPECT_NEAR(radii(base.contours[0]).second, 25.0f, 0.05f);
    ASSERT_EQ(wall.contours.size(), 2u);
    EXPECT_NEAR(radii(wall.contours[0]).second, 26.5f, 0.05f);
    EXPECT_NEAR(radii(wall.contours[1]).first, 21.5f, 0.05f);
    ASSERT_EQ(lip.contours.size(), 2u);
    EXPECT_NEAR(radii(lip.contours[0]).second, 22.5f, 0.05f);
    EXPECT_NEAR(radii(lip.contours[1]).first, 20.5f, 0.05f);
    ASSERT_EQ(rim.contours.size(), 2u);
    EXPECT_NEAR(radii(rim.contours[0]).second, 26.5f, 0.05f);
    EXPECT_NEAR(radii(rim.contours[1]).first, 23.5f, 0.05f);
    ASSERT_EQ(insert.contours.size(), 1u);
    EXPECT_NEAR(radii(insert.contours[0]).second, 19.5f, 0.05f);
}

TEST(shapes_products, wallsBaseLipAndInsertFollowTheFirstOutlineOnly)
{
    std::vector<BezierPath> paths { pathOf({ squareContour(0, 0, 20) }), pathOf({ squareContour(70, 0, 20) }) };
    LinearPath base, wall, lip, rim, insert;
    extrude::createWallsBase(paths, base, wall, lip, rim, insert, 5, 2.5f, 1.5f, false);
    EXPECT_EQ(base.contours.size(), 2u);
    EXPECT_EQ(wall.contours.size(), 4u);
    EXPECT_EQ(rim.contours.size(), 4u);
    ASSERT_EQ(lip.contours.size(), 2u);
    ASSERT_EQ(insert.contours.size(), 1u);
    // One outline of the two (whichever the union lists first): no band spans the gap.
    EXPECT_LT(lip.box.width(), 40.0f);
    EXPECT_LT(insert.contours[0].box.width(), 40.0f);
}

TEST(shapes_products, wallsBaseWithoutAnInnerEdgeHasNoLipOrInsert)
{
    // A wall band wider than the outline it surrounds: its inner edge folds into a speck that the
    // union drops, so there is nothing to hang a lip or an insert on.
    std::vector<BezierPath> paths { pathOf({ squareContour(0, 0, 4) }) };
    LinearPath base, wall, lip, rim, insert;
    extrude::createWallsBase(paths, base, wall, lip, rim, insert, 1.6f, 2.5f, 1.0f, false);
    EXPECT_FALSE(base.contours.empty());
    EXPECT_EQ(wall.contours.size(), 2u);
    EXPECT_TRUE(lip.contours.empty());
    EXPECT_TRUE(insert.contours.empty());
    // A pendant's base (b = 0) has no wall at all.
    LinearPath base2, wall2, lip2, rim2, insert2;
    std::vector<BezierPath> circle { pathOf({ circleContour(0, 0, 20) }) };
    extrude::createWallsBase(circle, base2, wall2, lip2, rim2, insert2, 3, 0, 1, false);
    EXPECT_EQ(base2.contours.size(), 1u);
    EXPECT_EQ(rim2.contours.size(), 2u);
    EXPECT_TRUE(wall2.contours.empty() && lip2.contours.empty() && insert2.contours.empty());
}

TEST(shapes_products, typeWordsIgnoreCase)
{
    struct Case {
        const char* word;
        TrazioFileImport::SFTYPE kind;
    };
    const Case cases[] = { { "cookiecutter", TrazioFileImport::SF_COOKIECUTTER },
                           { "JewelBox", TrazioFileImport::SF_JEWELBOX },
                           { "STENCIL", TrazioFileImport::SF_STENCIL },
                           { "StencilBox", TrazioFileImport::SF_STENCILBOX },
                           { "emboss", TrazioFileImport::SF_EMBOSS },
                           { "wax", TrazioFileImport::SF_EXTRUDE },
                           { "", TrazioFileImport::SF_EXTRUDE },
                           { nullptr, TrazioFileImport::SF_EXTRUDE } };
    for (const Case& c : cases)
        EXPECT_EQ(TrazioFileImport::stringToSFType(c.word), c.kind) << (c.word ? c.word : "(null)");
}

TEST(shapes_products, fittedProductsStackTheirPartsAsDrawn)
{
    // Three rectangles side by side; the third overlaps the first by 1.33 units. Footprints
    // judge overlaps in whole cells, so shrunk to the bed first the overlap would be too narrow
    // to count: the parts stack as the drawing lies, then the product is fitted.
    for (const bool rescale : { false, true }) {
        SCOPED_TRACE(rescale ? "fitted" : "as drawn");
        shapetest::TestScene scene;
        ASSERT_TRUE(TrazioFileImport().import(TrazioFileImport::SF_EXTRUDE, &scene, file_types::FT_SVG,
                                              t3dtest::fixture("shapes/offset-rects.svg"),
                                              TrazioFileImport::kDesignOffset, 0, scene.bed, rescale, false, false));
        ASSERT_EQ(scene.root.models.size(), 1u);
        const SR3DsceneModel& group = scene.root.models[0];
        ASSERT_EQ(group.children.size(), 3u);
        EXPECT_FLOAT_EQ(group.children[0].box.min.y, 0.0f);
        EXPECT_FLOAT_EQ(group.children[1].box.min.y, 0.0f);  // touches the first along an edge only
        EXPECT_FLOAT_EQ(group.children[2].box.min.y, 2.0f);  // lies on the first
        const float width = group.box.max.x - group.box.min.x;
        EXPECT_NEAR(width, rescale ? 282.84f : 512.0f, 0.01f);
    }
}
