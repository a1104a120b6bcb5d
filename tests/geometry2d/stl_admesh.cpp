#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "geometry2d/extrude.h"
#include "tests/geometry2d/GeometryTestUtil.h"
#include "tests/support/Admesh.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

// The independent check of the extrusion: the prism is written as binary STL (Z-up, as the print
// path writes it) and admesh, which knows nothing of this code, must find a closed surface with
// consistent facet directions and the expected volume.

namespace {

void writeBinaryStl(const std::string& path, const std::vector<CIwFVec3>& pos, const std::vector<CIwFVec3>& nrm)
{
    const auto zUp = [](CIwFVec3 v) { return CIwFVec3 { v.x, -v.z, v.y }; };
    std::vector<t3dtest::StlFacet> facets;
    for (size_t t = 0; t + 2 < pos.size(); t += 3)
        facets.push_back({ zUp(nrm[t]), { zUp(pos[t]), zUp(pos[t + 1]), zUp(pos[t + 2]) } });
    ASSERT_TRUE(t3dtest::writeStlFacets(path, facets));
}

LinearPath stlAdmeshPathOf(std::initializer_list<LinearContour> contours)
{
    LinearPath p;
    for (const LinearContour& c : contours)
        p.append(c);
    return p;
}

BezierPath roundGlyph()
{
    LinearContour outer, inner;
    for (int i = 0; i < 16; ++i) {
        const float a = float(i) * 6.2831853f / 16.0f;
        outer.addPoint({ 20 + 10 * std::cos(a), 20 + 10 * std::sin(a) });
        inner.addPoint({ 20 + 4 * std::cos(-a), 20 + 4 * std::sin(-a) });
    }
    BezierPath glyph;
    glyph.append(BezierContour(outer));
    glyph.append(BezierContour(inner));
    return glyph;
}

}  // namespace

TEST(geometry2d_stl_admesh, extrusionsAreClosedOutwardSolids)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");

    LinearPath glyphFlat;
    BezierPath glyph = roundGlyph();
    extrude::tessBezierPath(glyph, glyphFlat, 0.2f);
    struct Case {
        const char* name;
        LinearPath path;
        bool unite;
        double volume;  // < 0: compare against the signed volume of the triangles themselves
        int parts;
    };
    const Case cases[] = {
        { "square", stlAdmeshPathOf({ geotest::square(0, 0, 10, false) }), false, 10 * 10 * 3, 1 },
        { "ring", stlAdmeshPathOf({ geotest::square(0, 0, 10), geotest::square(3, 3, 4) }), false, (100 - 16) * 3, 1 },
        { "overlap united", stlAdmeshPathOf({ geotest::square(0, 0, 10), geotest::square(5, 5, 10) }), true, 175 * 3, 1 },
        { "overlap odd", stlAdmeshPathOf({ geotest::square(0, 0, 10), geotest::square(5, 5, 10) }), false, 150 * 3, 2 },  // two L shapes meeting at corners
        { "bezier glyph", glyphFlat, false, -1, 1 },
        // A small counter-clockwise square left of a larger clockwise one.
        { "mixed orientations", stlAdmeshPathOf({ geotest::square(0, 0, 2), geotest::square(10, 0, 10, false) }), false, 104 * 3, 2 },
    };
    t3dtest::TempDir dir;
    for (const Case& k : cases) {
        LinearPath path = k.path;
        std::vector<CIwFVec3> pos, nrm;
        extrude::tessLinearPath(path, &pos, &nrm, { 0, 0, 0 }, { 0, 3, 0 }, k.unite, true);
        ASSERT_FALSE(pos.empty()) << k.name;
        const std::string stl = dir.file(std::string(k.name) + ".stl");
        writeBinaryStl(stl, pos, nrm);
        const std::string report = t3dtest::runAdmesh(stl);
        SCOPED_TRACE(std::string(k.name) + "\n" + report);
        // admesh's own repairs must find nothing to do: no open edge, nothing reversed or added.
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of facets"), double(pos.size() / 3));
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Total disconnected facets"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), double(k.parts));
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Edges fixed"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets removed"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets reversed"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets added"), 0.0);
        const double want = k.volume > 0 ? k.volume : geotest::signedVolume(pos);
        EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), want, want * 1e-4);
        if (k.volume < 0) {  // the glyph: close to the area between the two circles
            EXPECT_NEAR(want, 3 * 3.14159 * (100 - 16), 3 * 3.14159 * 84 * 0.03);
        }
    }
}
