// The STL reader's normals and winding: a model is drawn lit from outside whatever its file says in
// its facet normals (zero, right, wrong or not unit), a closed surface wound inside out is turned to
// face outward, and a file wound outward, a hollow or an open surface keeps its corners as written.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "formats3d/stl/import3D.h"
#include "tests/support/Admesh.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Corners = std::array<CIwFVec3, 3>;

// What a file says in its facet normals.
enum class StoredNormal { Zero, Right, Wrong, NotUnit };

// The twelve triangles of a box from `low` to `high` in the file's Z-up axes, wound outward
// (inward when `inward`).
std::vector<Corners> windingBox(CIwFVec3 low, CIwFVec3 high, bool inward)
{
    const CIwFVec3 v[8] = { { low.x, low.y, low.z },  { high.x, low.y, low.z },  { high.x, high.y, low.z },
                            { low.x, high.y, low.z }, { low.x, low.y, high.z },  { high.x, low.y, high.z },
                            { high.x, high.y, high.z }, { low.x, high.y, high.z } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    std::vector<Corners> out;
    for (const auto& f : faces)
        out.push_back(inward ? Corners { v[f[0]], v[f[2]], v[f[1]] } : Corners { v[f[0]], v[f[1]], v[f[2]] });
    return out;
}

// The normal a file writes beside a triangle whose outside is `outward` (the right-hand normal of
// the corners of a triangle wound outward).
CIwFVec3 windingStoredNormal(const CIwFVec3& outward, StoredNormal kind)
{
    switch (kind) {
    case StoredNormal::Zero: return {};
    case StoredNormal::Right: return outward;
    case StoredNormal::Wrong: return -outward;
    case StoredNormal::NotUnit: return outward * 7.0f;
    }
    return {};
}

CIwFVec3 windingFaceNormal(const Corners& c)
{
    return t3dtest::facetOf(c[0], c[1], c[2]).normal;
}

// The file's bytes: binary records or text facets. `outside` gives each triangle's true outward
// normal for the stored one.
std::string windingFile(const std::vector<Corners>& triangles, const std::vector<CIwFVec3>& outside, StoredNormal kind,
                        bool text)
{
    std::string bytes;
    if (text) {
        bytes = "solid box\n";
        char line[200];
        for (size_t t = 0; t < triangles.size(); ++t) {
            const CIwFVec3 n = windingStoredNormal(outside[t], kind);
            std::snprintf(line, sizeof line, "  facet normal %g %g %g\n    outer loop\n", double(n.x), double(n.y),
                          double(n.z));
            bytes += line;
            for (const CIwFVec3& p : triangles[t]) {
                std::snprintf(line, sizeof line, "      vertex %.9g %.9g %.9g\n", double(p.x), double(p.y), double(p.z));
                bytes += line;
            }
            bytes += "    endloop\n  endfacet\n";
        }
        return bytes + "endsolid box\n";
    }
    bytes.assign(80, '\0');
    const uint32_t count = uint32_t(triangles.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (size_t t = 0; t < triangles.size(); ++t) {
        const CIwFVec3 n = windingStoredNormal(outside[t], kind);
        bytes.append(reinterpret_cast<const char*>(&n), 12);
        for (const CIwFVec3& p : triangles[t])
            bytes.append(reinterpret_cast<const char*>(&p), 12);
        bytes.append(2, '\0');
    }
    return bytes;
}

CIwFVec3 sceneAxes(const CIwFVec3& p)
{
    return { p.x, p.z, -p.y };
}

struct WindingCase {
    const char* what;
    std::vector<Corners> triangles;  // as the file holds them
    std::vector<CIwFVec3> outside;   // each triangle's true outward normal, file axes
    bool turned;                     // the reader turns every triangle round
    bool litOutside;                 // the normals as read point out of the solid
    bool closedSolid;                // one closed box of 20 mm: admesh checks it
};

WindingCase windingCase(const char* what, std::vector<Corners> triangles, std::vector<CIwFVec3> outside, bool turned,
                        bool litOutside, bool closedSolid)
{
    return { what, std::move(triangles), std::move(outside), turned, litOutside, closedSolid };
}

std::vector<WindingCase> windingCases()
{
    const std::vector<Corners> out = windingBox({ 0, 0, 0 }, { 20, 20, 20 }, false);
    const std::vector<Corners> in = windingBox({ 0, 0, 0 }, { 20, 20, 20 }, true);
    std::vector<CIwFVec3> boxOutside;
    for (const Corners& c : out)
        boxOutside.push_back(windingFaceNormal(c));

    // A hollow: the inner box's triangles face into the hole, as they must.
    std::vector<Corners> hollow = out;
    std::vector<CIwFVec3> hollowOutside = boxOutside;
    for (const Corners& c : windingBox({ 5, 5, 5 }, { 15, 15, 15 }, true)) {
        hollow.push_back(c);
        hollowOutside.push_back(windingFaceNormal(c));
    }
    // Two boxes apart, both wound inside out.
    std::vector<Corners> twoIn = in;
    std::vector<CIwFVec3> twoOutside = boxOutside;
    for (const Corners& c : windingBox({ 30, 0, 0 }, { 40, 10, 10 }, true)) {
        twoIn.push_back(c);
        twoOutside.push_back(-windingFaceNormal(c));
    }
    // A box without its top, wound inside out: open, its outside cannot be told.
    std::vector<Corners> openBox = in;
    openBox.erase(openBox.begin() + 2, openBox.begin() + 4);
    std::vector<CIwFVec3> openOutside = boxOutside;
    openOutside.erase(openOutside.begin() + 2, openOutside.begin() + 4);

    return {
        windingCase("box wound outward", out, boxOutside, false, true, true),
        windingCase("box wound inside out", in, boxOutside, true, true, true),
        windingCase("hollow box", hollow, hollowOutside, false, true, false),
        windingCase("two boxes wound inside out", twoIn, twoOutside, true, true, false),
        // Lit from inside, as its corners say: nothing tells its outside for sure.
        windingCase("open box wound inside out", openBox, openOutside, false, false, false),
    };
}

}  // namespace

TEST(formats3d_stl_winding, everyModelFacesOutwardWhateverItsFileNormalsSay)
{
    const bool admesh = t3dtest::haveProgram("admesh");
    t3dtest::TempDir dir;
    for (const WindingCase& c : windingCases()) {
        for (const StoredNormal kind : { StoredNormal::Zero, StoredNormal::Right, StoredNormal::Wrong, StoredNormal::NotUnit }) {
            for (const bool text : { false, true }) {
                const std::string label = std::string(c.what) + (text ? ", text" : ", binary") + ", normals " +
                                          std::to_string(int(kind));
                SCOPED_TRACE(label);
                const std::string path = dir.write("box.stl", windingFile(c.triangles, c.outside, kind, text));
                SR3DmeshPool pool;
                bbox3d box;
                ASSERT_EQ(import3D::importSTL(path.c_str(), &pool, 0xff808080, box, nullptr, nullptr, nullptr), 0);
                const SR3Dmesh& m = pool.meshList.at(0);
                ASSERT_EQ(m.verts.size(), 3 * c.triangles.size());
                ASSERT_EQ(m.norms.size(), m.verts.size());
                for (size_t t = 0; t < c.triangles.size(); ++t) {
                    Corners want { sceneAxes(c.triangles[t][0]), sceneAxes(c.triangles[t][1]), sceneAxes(c.triangles[t][2]) };
                    if (c.turned)
                        std::swap(want[1], want[2]);
                    EXPECT_EQ(m.verts[3 * t], want[0]) << "triangle " << t;
                    EXPECT_EQ(m.verts[3 * t + 1], want[1]) << "triangle " << t;
                    EXPECT_EQ(m.verts[3 * t + 2], want[2]) << "triangle " << t;
                    // The normal is the corners' own, whatever the file wrote beside them; for a
                    // closed surface it points out of the solid.
                    const CIwFVec3 n = windingFaceNormal({ m.verts[3 * t], m.verts[3 * t + 1], m.verts[3 * t + 2] });
                    for (size_t k = 0; k < 3; ++k)
                        EXPECT_LT((m.norms[3 * t + k] - n).GetLength(), 1e-6f) << "triangle " << t;
                    const float towardsOutside = m.norms[3 * t] * sceneAxes(c.outside[t]);
                    if (c.litOutside)
                        EXPECT_GT(towardsOutside, 0.99f) << "triangle " << t;
                    else
                        EXPECT_LT(towardsOutside, -0.99f) << "triangle " << t;
                }
                if (!c.closedSolid || !admesh)
                    continue;
                // The independent checker finds the model as read a box of 8000 mm³ wound and
                // lit outward: no facet to turn, no normal to mend.
                std::vector<t3dtest::StlFacet> facets;
                for (size_t i = 0; i + 2 < m.verts.size(); i += 3)
                    facets.push_back({ m.norms[i], { m.verts[i], m.verts[i + 1], m.verts[i + 2] } });
                const std::string read = dir.file("read.stl");
                ASSERT_TRUE(t3dtest::writeStlFacets(read, facets));
                const t3dtest::AdmeshReport report = t3dtest::admeshReport(read);
                SCOPED_TRACE(report.text);
                ASSERT_TRUE(report.ran);
                EXPECT_EQ(report.facetsReversed, 0);
                EXPECT_EQ(report.backwardsEdges, 0);
                EXPECT_EQ(t3dtest::admeshStatistic(report.text, "Normals fixed"), 0.0);
                EXPECT_NEAR(report.volume, 8000.0, 0.01);
            }
        }
    }
    if (!admesh)
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
}
