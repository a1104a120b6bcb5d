#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "model/SR3Dslice.h"
#include "tests/model/ModelTestUtil.h"

namespace {

struct Soup {
    std::vector<CIwFVec3> vertices;
    std::vector<uint32_t> indices;

    void add(const SR3Dmesh& mesh)
    {
        const uint32_t base = uint32_t(vertices.size());
        vertices.insert(vertices.end(), mesh.verts.begin(), mesh.verts.end());
        for (uint32_t i : mesh.indices)
            indices.push_back(base + i);
    }
};

Soup cubeSoup(CIwFVec3 min, CIwFVec3 max)
{
    Soup s;
    s.add(modeltest::cube(min, max));
    return s;
}

// A square pyramid on y = 0: base x, z in [0, 2], apex (1, 2, 1). Its section at height y is a
// square of side 2 - y.
Soup pyramidSoup()
{
    const CIwFVec3 a(0, 0, 0), b(2, 0, 0), c(2, 0, 2), d(0, 0, 2), apex(1, 2, 1);
    Soup s;
    s.add(modeltest::triangleList({ a, b, apex, b, c, apex, c, d, apex, d, a, apex, a, c, b, a, d, c }));
    return s;
}

std::vector<LinearPath> rasterSlice(Soup& s, float thickness, SR3Dslice* slicer = nullptr)
{
    SR3Dslice own;
    SR3Dslice& use = slicer ? *slicer : own;
    std::vector<std::vector<uint32_t>> unused;
    std::vector<LinearPath> paths;
    CIwFMat m;
    use.sliceMeshImage(unused, paths, thickness, m, s.vertices, s.indices, uint32_t(s.indices.size()));
    return paths;
}

// Twice the signed area of a contour that repeats its first point.
float area(const LinearContour& c)
{
    float sum = 0.0f;
    for (size_t i = 0; i + 1 < c.points.size(); ++i)
        sum += c.points[i].x * c.points[i + 1].y - c.points[i + 1].x * c.points[i].y;
    return 0.5f * sum;
}

}  // namespace

TEST(model_slice, unitCubeGivesFourLayersOfOneSquareOutline)
{
    Soup cube = cubeSoup({ 0, 0, 0 }, { 1, 1, 1 });
    SR3Dslice slicer;
    const std::vector<LinearPath> layers = rasterSlice(cube, 0.25f, &slicer);
    EXPECT_EQ(slicer.width, 33);
    EXPECT_EQ(slicer.height, 35);
    EXPECT_EQ(slicer.indexCount, 36u);
    ASSERT_EQ(layers.size(), 4u);
    for (const LinearPath& layer : layers) {
        ASSERT_EQ(layer.contours.size(), 1u);
        const std::vector<CIwFVec2>& pts = layer.contours[0].points;
        // Starts and ends at the seed, the outline's top-left pixel, and keeps the four corners.
        ASSERT_GE(pts.size(), 5u);
        EXPECT_EQ(pts.front(), CIwFVec2(1, 1));
        EXPECT_EQ(pts.back(), CIwFVec2(1, 1));
        for (CIwFVec2 corner : { CIwFVec2(31, 1), CIwFVec2(31, 31), CIwFVec2(1, 31) })
            EXPECT_NE(std::find(pts.begin(), pts.end(), corner), pts.end()) << corner.x << "," << corner.y;
        for (CIwFVec2 p : pts)
            EXPECT_TRUE(p.x == 1 || p.x == 31 || p.y == 1 || p.y == 31) << p.x << "," << p.y;
        // 30 pixels a unit: the unit square's section.
        EXPECT_FLOAT_EQ(std::fabs(area(layer.contours[0])), 900.0f);
    }
}

TEST(model_slice, pyramidSectionsShrinkWithHeight)
{
    // The section areas checked against the solid's own geometry, not the slicer's: at height y the
    // square is 30 (2 - y) pixels a side, traced through pixel centres within a pixel.
    Soup pyramid = pyramidSoup();
    const std::vector<LinearPath> layers = rasterSlice(pyramid, 0.5f);
    ASSERT_EQ(layers.size(), 4u);
    for (size_t i = 0; i < layers.size(); ++i) {
        ASSERT_EQ(layers[i].contours.size(), 1u) << i;
        const float side = 30.0f * (2.0f - 0.5f * (float(i) + 0.5f));
        EXPECT_NEAR(std::fabs(area(layers[i].contours[0])), side * side, 2.0f * side) << i;
    }
}

TEST(model_slice, separateCubesGiveOneOutlineEach)
{
    Soup two = cubeSoup({ 0, 0, 0 }, { 1, 1, 1 });
    two.add(modeltest::cube({ 2, 0, 0.5f }, { 3, 1, 1.5f }));
    const std::vector<LinearPath> layers = rasterSlice(two, 0.25f);
    ASSERT_EQ(layers.size(), 4u);
    for (const LinearPath& layer : layers) {
        ASSERT_EQ(layer.contours.size(), 2u);
        EXPECT_FLOAT_EQ(std::fabs(area(layer.contours[0])), 900.0f);
        EXPECT_FLOAT_EQ(std::fabs(area(layer.contours[1])), 900.0f);
    }
}

TEST(model_slice, nothingToCutGivesNoLayers)
{
    Soup cube = cubeSoup({ 0, 0, 0 }, { 1, 1, 1 });
    EXPECT_TRUE(rasterSlice(cube, 2.0f).empty());  // thicker than the mesh
    for (float bad : { 0.0f, -1.0f, NAN, 1e-12f })
        EXPECT_TRUE(rasterSlice(cube, bad).empty()) << bad;
    Soup below = cubeSoup({ 0, -3, 0 }, { 1, -1, 1 });
    EXPECT_TRUE(rasterSlice(below, 0.25f).empty());

    SR3Dslice slicer;
    std::vector<std::vector<uint32_t>> unused;
    std::vector<LinearPath> paths;
    CIwFMat m;
    slicer.sliceMeshImage(unused, paths, 0.25f, m, cube.vertices, cube.indices, 0);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(slicer.indexCount, 0u);
    // Indices past the vertex list and counts past the index list are skipped, not read.
    Soup broken = cube;
    broken.indices[0] = 9999;
    slicer.sliceMeshImage(unused, paths, 0.25f, m, broken.vertices, broken.indices, 999);
    EXPECT_EQ(paths.size(), 4u);
    // A mesh far larger than any bed is refused rather than rastered.
    Soup huge = cubeSoup({ 0, 0, 0 }, { 1e6f, 1, 1e6f });
    EXPECT_TRUE(rasterSlice(huge, 0.25f).empty());
}

TEST(model_slice, meshReachingBelowTheBedIsCutFromZeroUp)
{
    // Layers count from y = 0: below it there is nothing to number, so the layers start at 0.
    Soup cube = cubeSoup({ 0, -0.5f, 0 }, { 1, 0.5f, 1 });
    const std::vector<LinearPath> layers = rasterSlice(cube, 0.25f);
    ASSERT_EQ(layers.size(), 2u);
    for (const LinearPath& layer : layers) {
        ASSERT_EQ(layer.contours.size(), 1u);
        EXPECT_FLOAT_EQ(std::fabs(area(layer.contours[0])), 900.0f);
    }
}

TEST(model_slice, planeThroughTriangleCrossesOnlyStrictlyBetweenItsCorners)
{
    const CIwFVec3 a(0, 0, 0), b(4, 2, 0), c(0, 4, 8);
    CIwFVec2 p, q;
    ASSERT_TRUE(SR3Dslice::trislice(1.0f, a, b, c, p, q));  // below b: edges a-b and a-c
    EXPECT_EQ(p, CIwFVec2(2, 0));
    EXPECT_EQ(q, CIwFVec2(0, 2));
    ASSERT_TRUE(SR3Dslice::trislice(3.0f, a, b, c, p, q));  // above b: edges b-c and a-c
    EXPECT_EQ(p, CIwFVec2(2, 4));
    EXPECT_EQ(q, CIwFVec2(0, 6));
    for (float y : { 0.0f, 4.0f, -1.0f, 5.0f })
        EXPECT_FALSE(SR3Dslice::trislice(y, a, b, c, p, q)) << y;
}

TEST(model_slice, linesSetBothEndsAndOnePixelPerStep)
{
    const struct {
        int x0, y0, x1, y1;
        int pixels;
    } cases[] = {
        { 1, 1, 8, 1, 8 }, { 8, 1, 1, 1, 8 }, { 2, 1, 2, 7, 7 }, { 1, 1, 8, 4, 8 }, { 7, 8, 2, 1, 8 }, { 3, 3, 3, 3, 1 },
    };
    for (const auto& c : cases) {
        SR3Dslice s;
        s.width = 10;
        s.height = 10;
        std::vector<uint32_t> raster(100, 0);
        s.drawLine(raster.data(), c.x0, c.y0, c.x1, c.y1, 7);
        EXPECT_EQ(raster[size_t(c.y0 * 10 + c.x0)], 7u);
        EXPECT_EQ(raster[size_t(c.y1 * 10 + c.x1)], 7u);
        EXPECT_EQ(std::count(raster.begin(), raster.end(), 7u), c.pixels) << c.x0 << "," << c.y0;
    }
}

TEST(model_slice, seedTestNeedsARunNothingTouchesFromAbove)
{
    SR3Dslice s;
    s.width = 10;
    s.height = 6;
    std::vector<uint32_t> raster(60, 0);
    auto set = [&](int x, int y) { raster[size_t(y * 10 + x)] = SR3Dslice::kLine; };
    for (int x = 2; x <= 6; ++x)
        set(x, 2);
    uint32_t index = 2 * 10 + 5;
    EXPECT_TRUE(s.nopixelsabove(raster, index));
    EXPECT_EQ(index, 22u);  // moved to the run's leftmost pixel
    // Once seeded, the same run gives no second seed.
    raster[22] = SR3Dslice::kSeed;
    index = 25;
    EXPECT_FALSE(s.nopixelsabove(raster, index));
    raster[22] = SR3Dslice::kLine;
    // A pixel diagonally above either end of the run, or right above it, spoils it.
    for (int aboveX : { 1, 7, 4 }) {
        set(aboveX, 1);
        index = 25;
        EXPECT_FALSE(s.nopixelsabove(raster, index)) << aboveX;
        raster[size_t(10 + aboveX)] = 0;
    }
}

TEST(model_slice, smallRasterHelpers)
{
    SR3Dslice s;
    s.width = 5;
    s.height = 5;
    std::vector<uint32_t> raster(25, 0);
    raster[12] = SR3Dslice::kSeed;
    EXPECT_TRUE(s.lonepixel(raster, 2, 10));
    EXPECT_TRUE(s.cleanStart(raster, 12, SR3Dslice::kVisited));
    raster[18] = SR3Dslice::kVisited;
    EXPECT_FALSE(s.lonepixel(raster, 2, 10));
    EXPECT_FALSE(s.cleanStart(raster, 12, SR3Dslice::kVisited));
    EXPECT_TRUE(SR3Dslice::checkSurroundPixels(raster, 12, 5, SR3Dslice::kVisited));
    EXPECT_FALSE(SR3Dslice::checkSurroundPixels(raster, 12, 5, SR3Dslice::kLine));
    EXPECT_FALSE(SR3Dslice::checkSurroundPixels(raster, 24, 5, SR3Dslice::kVisited));  // past the end

    EXPECT_FLOAT_EQ(SR3Dslice::linePoint(0, 0, 10, 0, 3, 2), 2.0f);
    EXPECT_FLOAT_EQ(SR3Dslice::linePoint(0, 0, 10, 0, 3, -2), -2.0f);
    EXPECT_FLOAT_EQ(SR3Dslice::linePoint(1, 1, 1, 1, 4, 5), 5.0f);  // no line: distance to its start
    EXPECT_FLOAT_EQ(SR3Dslice::angleBetweenTwoVectors(1, 0, 0, 3), float(M_PI / 2));
    EXPECT_FLOAT_EQ(SR3Dslice::angleBetweenTwoVectors(1, 0, -2, 0), float(M_PI));
    EXPECT_FLOAT_EQ(SR3Dslice::angleBetweenTwoVectors(0, 0, -2, 0), 0.0f);
}

TEST(model_slice, fillPaintsInsideClosedOutlines)
{
    // A 5 x 5 frame in a 7 x 7 raster: the 3 x 3 inside is filled, the outside not.
    std::vector<uint32_t> raster(49, 0);
    SR3Dslice s;
    s.width = 7;
    s.height = 7;
    s.drawLine(raster.data(), 1, 1, 5, 1, SR3Dslice::kLine);
    s.drawLine(raster.data(), 5, 1, 5, 5, SR3Dslice::kLine);
    s.drawLine(raster.data(), 5, 5, 1, 5, SR3Dslice::kLine);
    s.drawLine(raster.data(), 1, 5, 1, 1, SR3Dslice::kLine);
    SR3Dslice::fill(raster, 7, 7, 9, SR3Dslice::kLine);
    EXPECT_EQ(std::count(raster.begin(), raster.end(), 9u), 9);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x)
            EXPECT_EQ(raster[size_t(y * 7 + x)], 9u) << x << "," << y;
}

TEST(model_slice, edgeCrawlerStepsAlongLinePixelsToTheStart)
{
    SR3Dslice s;
    s.width = 6;
    s.height = 3;
    std::vector<uint32_t> raster(18, 0);
    s.drawLine(raster.data(), 1, 1, 4, 1, SR3Dslice::kLine);
    s.startX = 4;
    s.startY = 1;
    LinearContour contour;
    int x = 1, y = 1;
    int history[6] = { 4, 0, 8, 12, 2, 6 };  // heading right after a turn
    EXPECT_FALSE(s.crawlLine(raster, x, y, history, contour));
    EXPECT_EQ(x, 2);
    ASSERT_EQ(contour.points.size(), 1u);
    EXPECT_EQ(contour.points[0], CIwFVec2(1.5f, 1.0f));
    EXPECT_EQ(history[0], 14);  // turned back 90 degrees
    EXPECT_EQ(history[1], 4);
    // Off the line the step fails without moving; onto the start it succeeds.
    int up[6] = { 0, 1, 2, 3, 4, 5 };
    EXPECT_FALSE(s.crawlLine(raster, x, y, up, contour));
    EXPECT_EQ(x, 2);
    x = 3;
    int right[6] = { 4, 4, 4, 4, 4, 4 };
    EXPECT_TRUE(s.crawlLine(raster, x, y, right, contour));
}

TEST(model_slice, outlineLongerThanThePointStoreIsTracedWhole)
{
    // A serpentine line of over half a million pixels: the tracer walks out along it and back,
    // twice the store's 532,845 positions.
    const uint32_t w = 100, h = 16000;
    SR3Dslice s;
    s.width = int32_t(w);
    s.height = int32_t(h);
    std::vector<uint32_t> raster(size_t(w) * h, 0);
    int lastRow = 0;
    for (int row = 1, n = 0; row + 2 < int(h); row += 3, ++n) {
        s.drawLine(raster.data(), 1, row, int(w) - 2, row, SR3Dslice::kLine);
        const int x = n % 2 == 0 ? int(w) - 2 : 1;
        if (row + 5 < int(h))
            s.drawLine(raster.data(), x, row, x, row + 3, SR3Dslice::kLine);
        lastRow = row;
    }
    raster[w + 1] = SR3Dslice::kSeed;
    std::vector<uint32_t> seeds { w + 1 };
    LinearPath path;
    s.crawlImage(raster, w, h, path, seeds);
    ASSERT_EQ(path.contours.size(), 1u);
    const std::vector<CIwFVec2>& pts = path.contours[0].points;
    EXPECT_EQ(pts.front(), CIwFVec2(1, 1));
    EXPECT_EQ(pts.back(), CIwFVec2(1, 1));
    float deepest = 0.0f;
    for (CIwFVec2 p : pts)
        deepest = std::max(deepest, p.y);
    EXPECT_EQ(deepest, float(lastRow));
    // Every line pixel was reached.
    EXPECT_EQ(std::count(raster.begin(), raster.end(), SR3Dslice::kLine), 0);
}

TEST(model_slice, geometricSlicerTracesSectionCellsInMeshUnits)
{
    Soup cube = cubeSoup({ 0, 0, 0 }, { 10, 10, 10 });
    std::vector<LinearPath> layers;
    SR3Dslice s;
    s.sliceMesh(layers, 2.5f, cube.vertices, cube.indices, uint32_t(cube.indices.size()), 1.0f);
    ASSERT_EQ(layers.size(), 4u);
    for (const LinearPath& layer : layers) {
        ASSERT_EQ(layer.contours.size(), 1u);
        const std::vector<CIwFVec2>& pts = layer.contours[0].points;
        ASSERT_GE(pts.size(), 4u);
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (CIwFVec2 p : pts) {
            EXPECT_TRUE(p.x == 0 || p.x == 10 || p.y == 0 || p.y == 10) << p.x << "," << p.y;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.y), maxZ = std::max(maxZ, p.y);
        }
        EXPECT_EQ(minX, 0.0f);
        EXPECT_EQ(maxX, 10.0f);
        EXPECT_EQ(minZ, 0.0f);
        EXPECT_EQ(maxZ, 10.0f);
    }

    // A mesh off the axis, with extents whose rounding reaches past the whole cells, scaled.
    Soup off = cubeSoup({ 5.2f, 0, -3.3f }, { 8.0f, 1, -0.5f });
    s.sliceMesh(layers, 0.5f, off.vertices, off.indices, uint32_t(off.indices.size()), 2.0f);
    ASSERT_EQ(layers.size(), 2u);
    for (const LinearPath& layer : layers) {
        ASSERT_EQ(layer.contours.size(), 1u);
        for (CIwFVec2 p : layer.contours[0].points) {
            EXPECT_GE(p.x, 5.2f - 0.25f);
            EXPECT_LE(p.x, 8.0f + 0.25f);
            EXPECT_GE(p.y, -3.3f - 0.25f);
            EXPECT_LE(p.y, -0.5f + 0.25f);
        }
    }
    layers.clear();
    s.sliceMesh(layers, 0.5f, off.vertices, off.indices, 0, 2.0f);
    s.sliceMesh(layers, 0.5f, off.vertices, off.indices, uint32_t(off.indices.size()), 0.0f);
    EXPECT_TRUE(layers.empty());
}

TEST(model_slice, cleanMeshAndCellNodes)
{
    const std::vector<CIwFVec3> v { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 } };
    std::vector<int> idx { 0, 1, 2, 0, 1, 3, 1, 2, 3 };
    SR3Dslice::cleanMesh(v, idx, 9);
    EXPECT_EQ(idx, (std::vector<int> { 0, 1, 2, -1, 1, 3, 1, 2, 3 }));

    std::vector<std::vector<int>> nodes;
    std::vector<uint32_t> map(16, 0), touched;
    EXPECT_EQ(SR3Dslice::addMapPoint(nodes, map, touched, 5, 7), 0);
    EXPECT_EQ(SR3Dslice::addMapPoint(nodes, map, touched, 9, 1), 1);
    EXPECT_EQ(SR3Dslice::addMapPoint(nodes, map, touched, 5, 3), 0);
    EXPECT_EQ(nodes[0], (std::vector<int> { 5, 7, 3 }));
    EXPECT_EQ(nodes[1], (std::vector<int> { 9, 1 }));
    EXPECT_EQ(touched, (std::vector<uint32_t> { 5, 9 }));
    EXPECT_EQ(map[5], 1u);
    EXPECT_EQ(map[9], 2u);
}

TEST(model_slice, modelListSlicesTheModelsInsideThePrintArea)
{
    SR3DmeshPool pool;
    pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 }));
    pool.appendMesh(modeltest::cube({ 3, 0, 0 }, { 4, 1, 1 }));
    SR3DsceneModelGroup list;
    for (unsigned i = 0; i < 2; ++i) {
        SR3DsceneModel model(i, &pool);
        model.bedIndex = 0;
        list.append(model);
    }
    CIwFMat unused;
    std::vector<LinearPath> layers;
    list.slice(0.25f, &pool, unused, 0, &layers);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].contours.size(), 2u);
    // A model off the print area stays out.
    list.models[1].bedStatus = 1;
    list.slice(0.25f, &pool, unused, 0, &layers);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].contours.size(), 1u);
    // Another bed has nothing on it.
    list.slice(0.25f, &pool, unused, 1, &layers);
    EXPECT_TRUE(layers.empty());
}
