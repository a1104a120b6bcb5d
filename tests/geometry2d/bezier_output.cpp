// Contour output: drawing strips (through the draw recorder), fill polygons, STL facets, 3D bands
// and the conversion to and from segments.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "geometry2d/BezierContour.h"
#include "geometry2d/ContourStyle.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"
#include "tests/geometry2d/GeometryTestUtil.h"
#include "tests/support/TempDir.h"

using geotest::corners;

namespace {


BezierContour triangle(bool closed)
{
    return corners({ { 0, 0 }, { 10, 0 }, { 5, 8.660254f } }, closed);
}

BezierContour bezierOutputSquare(float side)
{
    return corners({ { 0, 0 }, { side, 0 }, { side, side }, { 0, side } }, true);
}

int lineCount(const std::string& s, const std::string& prefix)
{
    int n = 0;
    size_t at = 0;
    while ((at = s.find(prefix, at)) != std::string::npos) {
        ++n;
        at += prefix.size();
    }
    return n;
}

}  // namespace

TEST(geometry2d_bezier_output, thinTriangleIsATwentyThreeVertexLineStrip)
{
    struct Case {
        const char* name;
        bool closed;
        int vertices;
    };
    for (Case c : { Case { "closed", true, 23 }, Case { "open", false, 14 } }) {
        BezierContour t = triangle(c.closed);
        gfx::ScopedDrawRecording rec;
        t.draw(0, 0xFF0000FF);
        const auto draws = rec.take();
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_STRIP)) << c.name;
        EXPECT_EQ(draws[0].count, c.vertices) << c.name;
        EXPECT_EQ(t.drawCount, unsigned(c.vertices));
        for (const auto& v : draws[0].vertices)
            EXPECT_FLOAT_EQ(v[2], 4.0f);
    }
}

TEST(geometry2d_bezier_output, thickOutlinesAreQuadStripsWithAnchorMarkers)
{
    BezierContour t = triangle(true);
    ContourStyle style(0, 0xFF0000FF, 1.5f);
    gfx::ScopedDrawRecording rec;
    t.draw({ 0, 0 }, 1, style, { 800, 600 }, false, true);
    const auto draws = rec.take();
    ASSERT_EQ(draws.size(), 4u);  // the strip and one marker per anchor
    EXPECT_EQ(draws[0].mode, unsigned(GL_QUAD_STRIP));
    EXPECT_EQ(draws[0].count % 2, 0);
    EXPECT_EQ(draws[1].mode, unsigned(GL_LINE_STRIP));
    EXPECT_EQ(draws[1].count, 5);
    EXPECT_FLOAT_EQ(draws[1].vertices[0][0], -2.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[0][2], 8.0f);

    // Fewer than two anchors draw nothing.
    BezierContour dot = corners({ { 1, 1 } }, true);
    dot.draw(0, 0xFF0000FF);
    EXPECT_TRUE(rec.take().empty());
}

TEST(geometry2d_bezier_output, triStlFormatsLikeToString)
{
    std::string out;
    BezierContour::triSTL(out, { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 });
    EXPECT_EQ(out,
              "facet normal 0.000000 0.000000 1.000000\n"
              "outer loop\n"
              "vertex 0.000000 0.000000 0.000000\n"
              "vertex 1.000000 0.000000 0.000000\n"
              "vertex 0.000000 1.000000 0.000000\n"
              "endloop\n"
              "endfacet\n");
    out.clear();
    BezierContour::triSTL(out, { 3, 4, 2 }, { 3, 4, 2 }, { 3, 4, 2 });
    EXPECT_EQ(out.substr(0, out.find('\n')), "facet normal 0.000000 0.000000 0.000000");
    EXPECT_NE(out.find("vertex 1.500000 2.000000 1.000000\n"), std::string::npos);
}

TEST(geometry2d_bezier_output, wallsAreSlabsBetweenTheirHeights)
{
    BezierContour sq = bezierOutputSquare(20);
    std::string out;
    sq.outputTriPath(out, { 0, 2, 0 }, { 1, 3, 0 });
    const unsigned strip = sq.drawCount;
    ASSERT_GE(strip, 4u);
    EXPECT_EQ(lineCount(out, "facet normal"), int((strip - 2) / 2 * 8));
    // Every z is half of 2 or 5.
    size_t at = 0;
    while ((at = out.find("vertex ", at)) != std::string::npos) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        const std::string z = line.substr(line.rfind(' ') + 1);
        EXPECT_TRUE(z == "1.000000" || z == "2.500000") << line;
        at = end;
    }

    // The stream form writes the same text.
    t3dtest::TempDir dir;
    const std::string path = dir.file("wall.stl");
    {
        std::ofstream f(path);
        EXPECT_TRUE(sq.outputTriPathF(f, { 0, 2, 0 }, { 1, 3, 0 }));
    }
    EXPECT_EQ(t3dtest::TempDir::read(path), out);

    // A strip of fewer than four vertices gives no facets.
    BezierContour empty;
    empty.closed = 1;
    out.clear();
    empty.outputTriPath(out, { 0, 0, 0 }, { 1, 1, 0 });
    EXPECT_TRUE(out.empty());
}

TEST(geometry2d_bezier_output, bandHasBottomTopAndSides)
{
    BezierContour sq = bezierOutputSquare(20);
    std::vector<CIwFVec3> points, normals;
    sq.asLines3D(&points, &normals, { 0, 0, 0 }, { 1, 2, 0 });
    const size_t c = sq.drawCount;
    ASSERT_GT(c, 4u);
    ASSERT_EQ(points.size(), normals.size());
    // Bottom c, top c, each side a vertical pair for every station but the closing copy, and
    // the closing pair.
    EXPECT_EQ(points.size(), 4 * c - 2);
    EXPECT_EQ(normals[0].z, -1.0f);
    EXPECT_EQ(normals[c].z, 1.0f);
    for (size_t i = 2 * c; i < normals.size(); ++i)
        EXPECT_EQ(normals[i].z, 0.0f);
}

TEST(geometry2d_bezier_output, fillPolygonsStartEachContourAndClampAtCapacity)
{
    BezierContour sq = bezierOutputSquare(10);
    unsigned pos = 0;
    boundingBox box;
    sq.calcFill(pos, { 1, 0 }, { 2, 2 }, 0, box);
    const float* pfc = contourbuf::pfc();
    ASSERT_GT(pos, 0u);
    EXPECT_EQ(pos % 3, 0u);
    EXPECT_EQ(pfc[0], 0.0f);  // starts a polygon
    EXPECT_EQ(pfc[1], 2.0f);  // (0 + 1) * 2
    EXPECT_EQ(pfc[3], 1.0f);  // continues it
    EXPECT_NEAR(box.min.x, 2, 1e-5);
    EXPECT_NEAR(box.min.y, 0, 1e-5);
    EXPECT_NEAR(box.max.x, 22, 1e-5);
    EXPECT_NEAR(box.max.y, 20, 1e-5);

    // An inset moves every point to the right of its piece: inside for a clockwise bezierOutputSquare.
    BezierContour cw = corners({ { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, true);
    pos = 0;
    boundingBox inset;
    cw.calcFill(pos, { 0, 0 }, { 1, 1 }, 1, inset);
    EXPECT_FLOAT_EQ(pfc[1], 1);  // the start, moved off the left side
    EXPECT_FLOAT_EQ(pfc[2], 0);
    EXPECT_NEAR(pfc[3 * 3 + 1], 1, 1e-5);  // a sample of the left side

    // A contour far past the list's capacity is cut there instead of overrunning it.
    BezierContour big;
    for (int i = 0; i < 6000; ++i)
        big.addPoint({ float(i % 100) * 7, float(i / 100) * 7 });
    big.closed = 1;
    pos = 0;
    boundingBox ignored;
    big.calcFill(pos, { 0, 0 }, { 1, 1 }, 0, ignored);
    EXPECT_EQ(pos, contourbuf::kFillPoints * 3);
}

TEST(geometry2d_bezier_output, segmentsRoundTrip)
{
    BezierContour c;
    c.addPoint({ 0, 0 }, { -1, 0 }, { 3, 2 });
    c.addPoint({ 10, 0 }, { -2, 1 }, { 1, 1 });
    c.addPoint({ 5, 9 }, { 2, 0 }, { -2, 0 });
    c.closed = 1;
    std::vector<BezierSegment> segs;
    c.convertToBezierSegments(segs, 3);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].p1, CIwFVec2(3, 2));
    EXPECT_EQ(segs[0].p2, CIwFVec2(8, 1));
    EXPECT_EQ(segs[2].p3, CIwFVec2(0, 0));
    EXPECT_EQ(segs[1].contourIndex, 3u);

    BezierContour back;
    back.convertFromBezierSegments(segs, 0, 0);
    EXPECT_EQ(back.anchors, c.anchors);
    EXPECT_EQ(back.inHandles, c.inHandles);
    EXPECT_EQ(back.outHandles, c.outHandles);
    EXPECT_EQ(back.closed, 1);

    // Open: every anchor but the last; not closed unless the ends meet.
    c.closed = 0;
    segs.clear();
    c.convertToBezierSegments(segs, 0);
    ASSERT_EQ(segs.size(), 2u);
    back.convertFromBezierSegments(segs, 0, 0);
    EXPECT_EQ(back.anchors.size(), 2u);
    EXPECT_EQ(back.closed, 0);

    // Segments that do not join keep both ends as anchors with a straight link between them.
    std::vector<BezierSegment> gap { BezierSegment({ 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, 0),
                                     BezierSegment({ 10, 0 }, { 11, 0 }, { 12, 0 }, { 13, 0 }, 0) };
    back.convertFromBezierSegments(gap, 0, 0);
    ASSERT_EQ(back.anchors.size(), 3u);
    EXPECT_EQ(back.anchors[1], CIwFVec2(3, 0));
    EXPECT_EQ(back.inHandles[1], CIwFVec2(-1, 0));
    EXPECT_EQ(back.outHandles[1], CIwFVec2(0, 0));
    EXPECT_EQ(back.anchors[2], CIwFVec2(10, 0));
    EXPECT_EQ(back.inHandles[2], CIwFVec2(0, 0));
    EXPECT_EQ(back.outHandles[2], CIwFVec2(1, 0));
}

TEST(geometry2d_bezier_output, intersectionCutsAContourWhereAnotherCrossesIt)
{
    BezierContour a = bezierOutputSquare(10);
    BezierContour b = corners({ { 4, -3 }, { 14, -3 }, { 14, 7 }, { 4, 7 } }, true);
    a.intersectBezier(b, 0);
    // Two sides of the bezierOutputSquare are cut once each: six anchors.
    EXPECT_EQ(a.anchors.size(), 6u);
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(b.anchors.size(), 4u);
}
