#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "booleankit/CorkBooleans.h"
#include "core/u3d.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/Admesh.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

// Scene models through the boolean adapter and the kit behind it: operands, the nudge of the
// second operand, and the result mesh in the pool.

namespace {

class model_booleans_adapter : public ::testing::Test {
protected:
    // A top-level mesh model of a box, selected.
    SR3DsceneModel box(CIwFVec3 min, CIwFVec3 max)
    {
        EXPECT_TRUE(pool.appendMesh(modeltest::cube(min, max)));
        SR3DsceneModel m;
        m.newMesh(unsigned(pool.meshList.size() - 1), &pool);
        m.selected = 1;
        return m;
    }
    SR3DsceneModel group(std::vector<SR3DsceneModel> parts, bool welded = false)
    {
        SR3DsceneModel g;
        g.newGroup(parts, -1);
        g.weldedGroup = welded;
        g.selected = 1;
        return g;
    }
    SR3DsceneModel emptyMesh()
    {
        SR3Dmesh empty("empty", 0, 0xff808080);
        EXPECT_TRUE(pool.appendMesh(empty));
        SR3DsceneModel m;
        m.newMesh(unsigned(pool.meshList.size() - 1), &pool);
        return m;
    }
    // Runs the adapter; on success the result is the pool's last mesh.
    bool run(std::vector<SR3DsceneModel> models, int code)
    {
        before = pool.meshList.size();
        return SR3DmergeTriangles::booleanModels(models, &pool, code, 0xff0000ff);
    }
    const SR3Dmesh& result() const { return pool.meshList.back(); }

    SR3DmeshPool pool;
    size_t before = 0;
};

double volume(const SR3Dmesh& m)
{
    double v = 0;
    for (size_t k = 0; k + 2 < m.indices.size(); k += 3) {
        const CIwFVec3 a = m.verts[m.indices[k]], b = m.verts[m.indices[k + 1]], c = m.verts[m.indices[k + 2]];
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
              double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) / 6.0;
    }
    return v;
}

// The mesh's triangles with the stored normal of each first corner.
void writeStl(const std::string& path, const SR3Dmesh& m)
{
    std::vector<t3dtest::StlFacet> facets;
    for (size_t k = 0; k + 2 < m.indices.size(); k += 3)
        facets.push_back({ m.norms[m.indices[k]],
                           { m.verts[m.indices[k]], m.verts[m.indices[k + 1]], m.verts[m.indices[k + 2]] } });
    ASSERT_TRUE(t3dtest::writeStlFacets(path, facets));
}

}  // namespace

TEST_F(model_booleans_adapter, cubeMinusCubeIsAClosedSolidOfTheExpectedVolume)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // Both stand on the bed, so the bottoms coincide and the nudge takes effect.
    ASSERT_TRUE(run({ box({ 0, 0, 0 }, { 10, 20, 10 }), box({ 5, 0, 5 }, { 15, 10, 15 }) }, 1));
    const SR3Dmesh& m = result();
    // Only the second cube's bottom meets the first's: it reaches the kit lowered below the bed
    // with its top where it was, so the cut is 10 deep.
    const double want = 2000 - 25 * 10;
    EXPECT_NEAR(volume(m), want, 0.05);
    t3dtest::TempDir dir;
    const std::string stl = dir.file("difference.stl");
    writeStl(stl, m);
    const std::string report = t3dtest::runAdmesh(stl);
    SCOPED_TRACE(report);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), 1.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Edges fixed"), 0.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets reversed"), 0.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets added"), 0.0);
    EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), want, 0.05);
}

TEST_F(model_booleans_adapter, resultIsAFlatShadedTriangleListInTheRequestedColour)
{
    ASSERT_TRUE(run({ box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 5, 5, 5 }, { 15, 15, 15 }) }, 3));
    ASSERT_EQ(pool.meshList.size(), before + 1);
    const SR3Dmesh& m = result();
    EXPECT_EQ(m.name, "BOOLEAN");
    EXPECT_EQ(m.idType, uint32_t(SR3Dmesh::ID_BOOLEAN));
    EXPECT_EQ(m.material.ambient, 0xff0000ffu);
    EXPECT_EQ(m.primType, uint32_t(IW_GX_TRI_LIST));
    ASSERT_EQ(m.verts.size(), m.indices.size());
    EXPECT_EQ(m.drawCount, m.indices.size());
    for (size_t i = 0; i < m.indices.size(); ++i)
        ASSERT_EQ(m.indices[i], i);
    // Outward: every facet normal points away from the intersection's centre.
    const CIwFVec3 centre { 7.5f, 7.5f, 7.5f };
    for (size_t k = 0; k < m.indices.size(); k += 3) {
        const CIwFVec3 mid = (m.verts[k] + m.verts[k + 1] + m.verts[k + 2]) / 3.0f;
        const CIwFVec3 n = m.norms[k];
        EXPECT_GT(n.x * (mid.x - centre.x) + n.y * (mid.y - centre.y) + n.z * (mid.z - centre.z), 0.0f);
    }
    EXPECT_NEAR(volume(m), 125, 0.05);
    EXPECT_FLOAT_EQ(m.box.min.x, 5.0f);
    EXPECT_FLOAT_EQ(m.box.max.x, 10.0f);
}

TEST_F(model_booleans_adapter, differenceNudgeExtendsTheCutterOnlyPastTheFacesItShares)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // Code 1 keeps the first model and cuts with the others; code 2 keeps the others and cuts with
    // the first. Either way the cutter is the one moved past coinciding bottoms and tops, so the
    // cut goes cleanly through (no skin, the exact volume), the kept solid spans what it spanned,
    // and a face of the cutter inside the kept solid stays put: the recess is as deep as the cutter
    // is high.
    struct Case {
        const char* name;
        CIwFVec3 aMin, aMax, bMin, bMax;
        int code;
        float minY, maxY;
        double volume;
    };
    const double inch = 10.16;  // a cube typed as 0.4 in
    const Case cases[] = {
        { "recess from the bottom", { 0, 0, 0 }, { 20, 20, 20 }, { 4.92f, 0, 4.92f }, { 15.08f, 10.16f, 15.08f }, 1, 0,
          20, 8000 - inch * inch * inch },
        { "magnet recess from the bottom", { 0, 0, 0 }, { 20, 3, 20 }, { 8, 0, 8 }, { 12, 1, 12 }, 1, 0, 3, 1200 - 16 },
        { "recess from the bottom, others minus first", { 8, 0, 8 }, { 12, 1, 12 }, { 0, 0, 0 }, { 20, 3, 20 }, 2, 0, 3,
          1200 - 16 },
        { "recess from the top", { 0, 0, 0 }, { 20, 20, 20 }, { 5, 12, 5 }, { 15, 20, 15 }, 1, 0, 20, 8000 - 800 },
        { "hole through both", { 0, 0, 0 }, { 20, 20, 20 }, { 5, 0, 5 }, { 15, 20, 15 }, 1, 0, 20, 8000 - 2000 },
        { "bottoms meet, others minus first", { 0, 0, 0 }, { 10, 20, 10 }, { 5, 0, 5 }, { 15, 10, 15 }, 2, 0, 10, 750 },
        { "both meet", { 0, 0, 0 }, { 10, 10, 10 }, { 5, 0, 5 }, { 15, 10, 15 }, 2, 0, 10, 750 },
        { "tops meet", { 0, 0, 0 }, { 10, 10, 10 }, { 5, 5, 5 }, { 15, 10, 15 }, 2, 5, 10, 375 },
        { "lifted bottoms meet", { 0, 5, 0 }, { 10, 25, 10 }, { 5, 5, 5 }, { 15, 15, 15 }, 2, 5, 15, 750 },
        // Stretched about y = 0, the cutter's bottom would rise to 5.049 and leave a skin below it;
        // its top would rise to 15.099 and leave the solid lower than it should be.
        { "lifted through-cut", { 0, 5, 0 }, { 10, 25, 10 }, { -1, 5, -1 }, { 11, 15, 11 }, 1, 15, 25, 1000 },
        { "apart", { 0, 0, 0 }, { 10, 20, 10 }, { 5, 2, 5 }, { 15, 12, 15 }, 2, 2.0f, 12.0f, 750 },
    };
    t3dtest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(run({ box(k.aMin, k.aMax), box(k.bMin, k.bMax) }, k.code));
        EXPECT_NEAR(result().box.min.y, k.minY, 2e-5);
        EXPECT_NEAR(result().box.max.y, k.maxY, 2e-5);
        EXPECT_NEAR(volume(result()), k.volume, 0.01);
        const std::string stl = dir.file("nudge.stl");
        writeStl(stl, result());
        const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
        SCOPED_TRACE(report.text);
        ASSERT_TRUE(report.ran);
        EXPECT_EQ(report.parts, 1);
        EXPECT_EQ(report.edgesFixed, 0);
        EXPECT_EQ(report.facetsAdded, 0);
        EXPECT_EQ(report.facetsReversed, 0);
        EXPECT_EQ(report.backwardsEdges, 0);
        EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Min Y"), k.minY, 1e-4);
        EXPECT_NEAR(t3dtest::admeshStatistic(report.text, "Max Y"), k.maxY, 1e-4);
        // admesh sums the volume in single precision.
        EXPECT_NEAR(report.volume, k.volume, 0.05);
    }
}

TEST_F(model_booleans_adapter, flatSecondOperandFailsCleanly)
{
    // Zero height leaves nothing to stretch (and nothing to divide by); an open flat sheet is no
    // solid, so the kit refuses it and the pool stays as it was.
    SR3DsceneModel flat;
    ASSERT_TRUE(pool.appendMesh(
        modeltest::triangleList({ { 0, 10, 0 }, { 0, 10, 10 }, { 10, 10, 10 }, { 0, 10, 0 }, { 10, 10, 10 }, { 10, 10, 0 } })));
    flat.newMesh(unsigned(pool.meshList.size() - 1), &pool);
    for (int code : { 1, 2 }) {
        EXPECT_FALSE(run({ box({ 0, 0, 0 }, { 10, 10, 10 }), flat }, code));
        EXPECT_EQ(pool.meshList.size(), before);
    }
}

TEST_F(model_booleans_adapter, unionAndIntersectionLiftTheSecondOperandByTheSeededRandomAmount)
{
    for (unsigned seed : { 1u, 7u, 12345u }) {
        std::srand(seed);
        const float lift = float(std::rand() & 4095) / 1000000.0f;
        std::srand(seed);
        // Apart: the union keeps both parts as they were fed to the kit.
        ASSERT_TRUE(run({ box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 20, 0, 0 }, { 30, 10, 10 }) }, 0));
        float aMin = 1e9f, bMin = 1e9f, bMax = -1e9f;
        for (const CIwFVec3& v : result().verts) {
            if (v.x < 15) {
                aMin = std::min(aMin, v.y);
            } else {
                bMin = std::min(bMin, v.y);
                bMax = std::max(bMax, v.y);
            }
        }
        EXPECT_EQ(aMin, 0.0f) << seed;
        EXPECT_FLOAT_EQ(bMin, lift) << seed;
        EXPECT_FLOAT_EQ(bMax, 10.0f + lift) << seed;
    }
}

TEST_F(model_booleans_adapter, operationCodesAndOperandLists)
{
    const CIwFVec3 o { 0, 0, 0 };
    struct Case {
        const char* name;
        std::vector<SR3DsceneModel> models;
        int code;
        double volume;  // < 0: fails
    };
    const std::vector<Case> cases = {
        { "union", { box(o, { 10, 10, 10 }), box({ 5, 1, 1 }, { 15, 9, 9 }) }, 0, 1000 + 5 * 64 },
        { "first minus others", { box(o, { 10, 10, 10 }), box({ 5, -1, -1 }, { 15, 11, 11 }) }, 1, 500 },
        { "others minus first", { box(o, { 10, 10, 10 }), box({ 5, 1, 1 }, { 15, 9, 9 }) }, 2, 5 * 64 },
        { "three, first minus both",
          { box(o, { 30, 10, 10 }), box({ -1, -1, -1 }, { 5, 11, 11 }), box({ 25, -1, -1 }, { 31, 11, 11 }) }, 1, 2000 },
        { "others united before subtracting",
          { box({ 4, 1, 1 }, { 6, 9, 9 }), box(o, { 5, 10, 10 }), box({ 5, 0, 0 }, { 10, 10, 10 }) }, 2, 1000 - 2 * 64 },
        { "one group of two touching cubes", { group({ box(o, { 10, 10, 10 }), box({ 10, 0, 0 }, { 20, 10, 10 }) }) }, 3, 2000 },
        { "unknown code", { box(o, { 10, 10, 10 }), box({ 5, 1, 1 }, { 15, 9, 9 }) }, 7, -1 },
        { "empty list", {}, 0, -1 },
        { "disjoint intersection", { box(o, { 10, 10, 10 }), box({ 20, 0, 0 }, { 30, 10, 10 }) }, 3, -1 },
    };
    for (const Case& k : cases) {
        const bool ok = run(k.models, k.code);
        EXPECT_EQ(ok, k.volume >= 0) << k.name;
        if (ok)
            EXPECT_NEAR(volume(result()), k.volume, 0.05) << k.name;
        else
            EXPECT_EQ(pool.meshList.size(), before) << k.name;
    }
}

TEST_F(model_booleans_adapter, firstOperandStartsAtItsFirstSolidPartAndFailsWhenAPartCannotJoin)
{
    const CIwFVec3 o { 0, 0, 0 };
    SR3Dmesh open = modeltest::cube({ 2, 2, 2 }, { 8, 8, 8 });
    open.verts.resize(30);
    open.indices.resize(30);
    open.drawCount = 30;
    open.norms.resize(30);
    ASSERT_TRUE(pool.appendMesh(open));
    SR3DsceneModel openModel;
    openModel.newMesh(unsigned(pool.meshList.size() - 1), &pool);

    // An empty first part once left the first operand empty, and a "union" returned the second
    // operand alone as the result.
    ASSERT_TRUE(run({ group({ emptyMesh(), box(o, { 10, 10, 10 }) }), box({ 5, -1, -1 }, { 15, 11, 11 }) }, 1));
    EXPECT_NEAR(volume(result()), 500, 0.05);

    struct Case {
        const char* name;
        std::vector<SR3DsceneModel> models;
        int code;
    };
    const std::vector<Case> failing = {
        { "first model has no solid", { group({ emptyMesh() }), box(o, { 10, 10, 10 }) }, 0 },
        { "part of the first cannot join", { group({ box(o, { 10, 10, 10 }), openModel }), box({ 20, 0, 0 }, { 30, 10, 10 }) }, 0 },
        { "part of the second cannot join", { box(o, { 10, 10, 10 }), group({ box({ 20, 0, 0 }, { 30, 10, 10 }), openModel }) }, 0 },
        { "second has no solid", { box(o, { 10, 10, 10 }), group({ emptyMesh() }) }, 1 },
        { "kit refuses the final operation", { box(o, { 10, 10, 10 }), openModel }, 1 },
    };
    for (const Case& k : failing) {
        EXPECT_FALSE(run(k.models, k.code)) << k.name;
        EXPECT_EQ(pool.meshList.size(), before) << k.name;
    }
}

TEST_F(model_booleans_adapter, weldedGroupsMakeOneKitMeshOtherGroupsOnePerChild)
{
    const CIwFVec3 o { 0, 0, 0 };
    for (bool welded : { false, true }) {
        SR3DsceneModel g = group({ box(o, { 1, 1, 1 }), box({ 1, 0, 0 }, { 2, 1, 1 }), box({ 3, 0, 0 }, { 4, 1, 1 }) },
                                 welded);
        std::vector<CorkTriMeshHolder> list;
        SR3DmergeTriangles::createCorkMeshes(g, &pool, CIwFMat(), list, 0.0f, 1.0f);
        ASSERT_EQ(list.size(), welded ? 1u : 3u);
        if (welded) {
            EXPECT_EQ(list[0].triangleCount(), 36u);
        }
    }
    SR3DsceneModel hidden = box(o, { 1, 1, 1 });
    hidden.visible = 0;
    std::vector<CorkTriMeshHolder> list;
    SR3DmergeTriangles::createCorkMeshes(hidden, &pool, CIwFMat(), list, 0.0f, 1.0f);
    EXPECT_TRUE(list.empty());
}

TEST_F(model_booleans_adapter, soupsAreWeldedAndStrippedOfDegenerateTrianglesBeforeTheKit)
{
    // Two triangles sharing an edge whose corners differ by less than the weld tolerance, and a
    // third that collapses onto one of them once welded.
    const std::vector<float> soup = {
        0, 0, 0, 1, 0, 0, 0, 1, 0,
        1.00004f, 0.00003f, 0, 1, 1, 0, 0, 1.00002f, 0,
        0, 0, 0, 0.00002f, 0, 0, 1, 1, 0,
    };
    const CorkTriMeshHolder m = SR3DmergeTriangles::convertToCorkMesh(soup, 0.5f, 2.0f);
    EXPECT_EQ(m.get().n_vertices, 4u);
    ASSERT_EQ(m.get().n_triangles, 2u);
    for (uint32_t v = 0; v < m.get().n_vertices; ++v) {
        const float y = m.get().vertices[3 * v + 1];
        EXPECT_TRUE(y == 0.5f || std::fabs(y - 2.5f) < 1e-4f) << y;  // y x 2 + 0.5
    }
}
