// Clean-up of polylines before stroking and tessellation, and the bound on a tessellation's work.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry2d/ContourCleanup.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/Tessellation.h"
#include "geometry2d/extrude.h"
#include "tests/geometry2d/GeometryTestUtil.h"

namespace {

// Points along the segment a-b at the given fractions, computed in floats the way curve samples
// are, so they carry the rounding of the coordinates.
std::vector<CIwFVec2> along(CIwFVec2 a, CIwFVec2 b, std::initializer_list<float> ts)
{
    std::vector<CIwFVec2> out;
    for (float t : ts)
        out.push_back(a * (1.0f - t) + b * t);
    return out;
}

std::vector<CIwFVec2> joined(std::initializer_list<std::vector<CIwFVec2>> parts)
{
    std::vector<CIwFVec2> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(geometry2d_contour_cleanup, aLineThereAndBackEnclosesNothingAtAnyPositionAndScale)
{
    for (const float scale : { 1.0f, 10.0f, 1000.0f }) {
        const CIwFVec2 a { 900 * scale, 300 * scale };
        const CIwFVec2 b { 1100 * scale, 100 * scale };
        // Out along the line and back, as a flattened two-anchor curve comes out.
        std::vector<CIwFVec2> pts =
            joined({ along(a, b, { 0.0f, 0.13f, 0.41f, 0.77f, 1.0f }), along(b, a, { 0.2f, 0.55f, 0.9f }) });
        contourclean::cleanClosed(pts, contourclean::roundingTolerance(contourclean::magnitudeOf(pts)));
        EXPECT_TRUE(pts.empty()) << scale;
    }
}

TEST(geometry2d_contour_cleanup, straightRunsAndBacktracksGoCornersStay)
{
    struct Case {
        const char* what;
        std::vector<CIwFVec2> in;
        bool closed;
        std::vector<CIwFVec2> out;
    };
    const Case cases[] = {
        { "points on the sides of a square", { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 4 } }, true,
          { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "repeated points", { { 0, 0 }, { 0, 0 }, { 10, 0 }, { 10, 10 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }, true,
          { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "a spike out of a side", { { 0, 0 }, { 5, 0 }, { 5, -8 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true,
          { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "a run doubling back past its start",
          { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 10, 20 }, { 10, 5 }, { 10, 10 }, { 0, 10 } }, true,
          { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "an open line keeps its turn back", { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 4, 0 } }, false,
          { { 0, 0 }, { 10, 0 }, { 4, 0 } } },
    };
    for (const Case& c : cases) {
        std::vector<CIwFVec2> pts = c.in;
        if (c.closed)
            contourclean::cleanClosed(pts, 1e-4f);
        else
            contourclean::cleanOpen(pts, 1e-4f);
        ASSERT_EQ(pts.size(), c.out.size()) << c.what;
        // A closed outline may start anywhere: compare from where the first expected point is.
        size_t at = 0;
        while (at < pts.size() && !(pts[at] == c.out[0]))
            ++at;
        ASSERT_LT(at, pts.size()) << c.what;
        for (size_t i = 0; i < pts.size(); ++i)
            EXPECT_EQ(pts[(at + i) % pts.size()], c.out[i]) << c.what << ", point " << i;
    }
}

TEST(geometry2d_contour_cleanup, anOutlineMissingItsStartByAHairClosesThere)
{
    std::vector<CIwFVec2> pts { { 30, 10 }, { 50, 30 }, { 30, 50 }, { 10, 30 }, { 29, 10.2f }, { 30.004f, 10.003f } };
    contourclean::closeGap(pts, contourclean::closingGap(40));
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts.back(), CIwFVec2(29, 10.2f));
    // A stroke of such an open line is a closed band: two rings, not one outline with square ends.
    LinearContour line;
    for (CIwFVec2 p : { CIwFVec2 { 30, 10 }, CIwFVec2 { 50, 30 }, CIwFVec2 { 30, 50 }, CIwFVec2 { 10, 30 },
                        CIwFVec2 { 30.004f, 10.003f } })
        line.addPoint(p);
    line.closed = false;
    EXPECT_EQ(line.asThickLinearPath(1.0f).size(), 2u);
}

TEST(geometry2d_contour_cleanup, aZigZagOnItsClosingLineGivesNoWallsBackToBack)
{
    // Along y = 0 the outline runs twice: out from x 30 to 60 and back on the closing line.
    LinearPath path;
    LinearContour c;
    for (CIwFVec2 p : { CIwFVec2 { 10, 0 }, CIwFVec2 { 30, 40 }, CIwFVec2 { 40, 0 }, CIwFVec2 { 60, 0 },
                        CIwFVec2 { 70, 40 }, CIwFVec2 { 90, 0 } })
        c.addPoint(p);
    path.append(c);
    std::vector<CIwFVec3> pos, nrm;
    ASSERT_TRUE(extrude::tessLinearPath(path, &pos, &nrm, { 0, 0, 0 }, { 0, 2, 0 }, false, true));
    // Two triangles: 3 + 3 walls each, and one cap triangle each at top and bottom.
    EXPECT_EQ(pos.size(), 2u * (6 * 3 + 3 + 3));
    for (size_t i = 0; i < pos.size(); i += 3) {
        const bool onLine = pos[i].z == 0 && pos[i + 1].z == 0 && pos[i + 2].z == 0;
        const bool between = pos[i].x > 40 && pos[i].x < 60;
        EXPECT_FALSE(onLine && between) << "a wall stands on the doubled stretch at x " << pos[i].x;
    }
}

TEST(geometry2d_contour_cleanup, tessellationRefusesWorkBeyondItsBound)
{
    // About 245,000 crossings: the sweep would run for seconds per pass.
    const FlatContours burst = geotest::polygram(701, 350);
    std::vector<float> tris;
    FlatContours loops;
    EXPECT_FALSE(tessellate(&burst, &tris, nullptr, false, kWindingOdd));
    EXPECT_FALSE(tessellate(&burst, nullptr, &loops, true, kWindingNonZero));
    EXPECT_TRUE(tris.empty());
    EXPECT_TRUE(loops.empty());
    // A star of few crossings is still taken.
    const FlatContours star = geotest::polygram(5, 2);
    EXPECT_TRUE(tessellate(&star, &tris, nullptr, false, kWindingOdd));
    EXPECT_FALSE(tris.empty());
    // Too many points, however plain.
    std::vector<float> circle;
    for (size_t i = 0; i <= kMaxTessPoints; ++i) {
        const double a = 2.0 * 3.14159265358979 * double(i) / double(kMaxTessPoints + 1);
        circle.push_back(float(1000.0 * std::cos(a)));
        circle.push_back(float(1000.0 * std::sin(a)));
    }
    const FlatContours big { circle };
    tris.clear();
    EXPECT_FALSE(tessellate(&big, &tris, nullptr, false, kWindingOdd));
    EXPECT_TRUE(tris.empty());
    // The extrusion passes the refusal on and appends nothing.
    LinearPath path;
    FlatContours copy = burst;
    extrude::floatsToPath(copy, path);
    std::vector<CIwFVec3> pos, nrm;
    EXPECT_FALSE(extrude::tessLinearPath(path, &pos, &nrm, { 0, 0, 0 }, { 0, 2, 0 }, true, true));
    EXPECT_TRUE(pos.empty());
}
