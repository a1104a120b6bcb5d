#include <gtest/gtest.h>

#include <cmath>

#include "geometry2d/PointedExtrusion.h"
#include "tests/geometry2d/GeometryTestUtil.h"

TEST(geometry2d_pointed_extrusion, ridgeBandsRiseToTheirOwnVertex)
{
    LinearPath path;
    path.append(geotest::square(0, 0, 10));
    path.append(geotest::contour({ { 50, 50 } }));  // one point: its only step makes nothing
    std::vector<CIwFVec3> pos, nrm;
    extrude::pointedPath(path, &pos, &nrm, 1.0f, { 100, 2, 200 }, { 0, 5, 0 });
    ASSERT_EQ(pos.size(), 36u);
    ASSERT_EQ(nrm.size(), 36u);
    for (size_t i = 0; i < pos.size(); ++i) {
        // Every position is either on the ridge (5 above the base) or on the ground.
        EXPECT_TRUE(pos[i].y == 7.0f || pos[i].y == 2.0f) << i;
        EXPECT_NEAR(std::sqrt(nrm[i].x * nrm[i].x + nrm[i].y * nrm[i].y + nrm[i].z * nrm[i].z), 1.0f, 1e-5f);
    }
    // The first band joins vertices 0 and 1: its ridge points sit right above them.
    EXPECT_EQ(pos[1], CIwFVec3(100, 7, 200));
    EXPECT_EQ(pos[4], CIwFVec3(110, 7, 200));
    // Ground points lie `width` from the vertex they belong to.
    const CIwFVec3 ground = pos[0];
    EXPECT_NEAR(std::hypot(ground.x - 100, ground.z - 200), 1.0f, 1e-5f);
    // Each face's normal agrees with its first triangle's winding.
    for (size_t t = 0; t < pos.size() / 3; t += 2)
        EXPECT_NEAR((geotest::faceNormal(pos, t) - nrm[3 * t]).GetLength(), 0.0f, 1e-4f) << t;
}

TEST(geometry2d_pointed_extrusion, pathsRadiusFromTheCommonCentre)
{
    std::vector<BezierPath> none;
    EXPECT_EQ(extrude::getPathsRadius(none), 0.0f);
    BezierPath p;
    BezierContour c;
    for (CIwFVec2 q : { CIwFVec2 { 0, 0 }, CIwFVec2 { 10, 0 }, CIwFVec2 { 10, 10 }, CIwFVec2 { 0, 10 } })
        c.addPoint(q);
    p.append(c);
    std::vector<BezierPath> paths { p };
    EXPECT_NEAR(extrude::getPathsRadius(paths), std::sqrt(50.0f), 1e-5f);
}
