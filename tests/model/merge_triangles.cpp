/*
 * Flattens scene models into plain triangle lists and checks the numbers that come out. A unit
 * cube is mesh 0 of the pool in every test; models place it by index, and the merge walks groups,
 * applies their placing and appends 9 floats per triangle, or 12 when a normal leads. Other tests
 * cover the indexed merge and the way back from vertices to pool meshes. The last one writes a
 * merged scene to an STL file and lets admesh judge whether it is closed.
 */
#include <cmath>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/Admesh.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

class model_merge_triangles : public ::testing::Test {
protected:
    // The cube has 12 triangles, the count behind the expected sizes below.
    void SetUp() override { pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 })); }

    SR3DsceneModel cubeModel(CIwFVec3 at = {})
    {
        SR3DsceneModel m(0, &pool);
        m.Translate(at);
        return m;
    }
    std::vector<float> flatten(SR3DsceneModel& m, bool zUp, bool normals, CIwFVec3 offset = {})
    {
        std::vector<float> out;
        // Success does not mean there are triangles: a model whose mesh index lies outside the
        // pool also returns true, with an empty list.
        EXPECT_TRUE(SR3DmergeTriangles::meshTriangles(m, &pool, CIwFMat(), out, zUp, normals, false, false, 0, 0,
                                                      offset));
        return out;
    }
    SR3DmeshPool pool;
};

CIwFVec3 at(const std::vector<float>& f, size_t i) { return { f[i], f[i + 1], f[i + 2] }; }

// Facets of twelve floats each: the normal, then the three corners.
void writeBinaryStl(const std::string& path, const std::vector<float>& facets)
{
    std::vector<t3dtest::StlFacet> out;
    // Only whole facets are written; fewer than twelve floats left at the end are dropped.
    for (size_t f = 0; f + 11 < facets.size(); f += 12)
        out.push_back({ at(facets, f), { at(facets, f + 3), at(facets, f + 6), at(facets, f + 9) } });
    // A failed ASSERT leaves this helper only, and the calling test carries on.
    ASSERT_TRUE(t3dtest::writeStlFacets(path, out));
}

}  // namespace

TEST_F(model_merge_triangles, zUpConversionWithOffset)
{
    SR3DsceneModel m = cubeModel();
    const std::vector<float> plain = flatten(m, false, false);
    const std::vector<float> zUp = flatten(m, true, false);
    const std::vector<float> offset = flatten(m, true, false, { 1, 2, 3 });
    ASSERT_EQ(plain.size(), 12u * 9u);
    ASSERT_EQ(zUp.size(), plain.size());
    for (size_t i = 0; i < plain.size(); i += 3) {
        const CIwFVec3 p = at(plain, i);
        // Y-up becomes z-up by a quarter turn about x, not by a mirror, so the winding of the
        // triangles is kept.
        EXPECT_EQ(at(zUp, i), CIwFVec3(p.x, -p.z, p.y));
        // The offset is added before the turn: corner (1, 0, 1) moves to (2, 2, 4) and then
        // becomes (2, -4, 2).
        EXPECT_EQ(at(offset, i), CIwFVec3(p.x + 1, -(p.z + 3), p.y + 2));
    }
}

TEST_F(model_merge_triangles, normalsComeFirstAndAreEachFacetsOwnAfterPlacing)
{
    // Stored corner normals that are smoothed, or missing altogether, do not reach the list: each
    // facet's normal is the unit normal of its placed corners, also under an uneven stretch.
    SR3Dmesh& mesh = pool.meshList[0];
    // The reference to the pool mesh stays valid because nothing is appended to the pool in this
    // test.
    for (const char* stored : { "zero", "smoothed" }) {
        SCOPED_TRACE(stored);
        for (CIwFVec3& n : mesh.norms)
            n = std::string(stored) == "zero" ? CIwFVec3() : CIwFVec3(0.577f, 0.577f, 0.577f);
        SR3DsceneModel m = cubeModel();
        m.modelMatrix = CIwFMat::rotationY(float(M_PI / 5));
        m.Scale(CIwFVec3 { 3, 1, 0.5f });
        const std::vector<float> f = flatten(m, true, true);
        ASSERT_EQ(f.size(), 12u * 12u);
        for (size_t t = 0; t < 12; ++t) {
            const CIwFVec3 n = at(f, 12 * t);
            // The expected normal comes from the corners in the list itself, so it already
            // includes the turn, the stretch and the change to z-up.
            const CIwFVec3 own = u3d::unitNormal(at(f, 12 * t + 3), at(f, 12 * t + 6), at(f, 12 * t + 9));
            EXPECT_NEAR(n.GetLength(), 1.0f, 1e-5f) << t;
            EXPECT_NEAR((n - own).GetLength(), 0.0f, 1e-5f) << t;
        }
    }
}

TEST_F(model_merge_triangles, aFacetWithoutAreaHasTheZeroNormal)
{
    SR3Dmesh flat("flat", 1, 0xff808080);
    // The first triangle lies along the x axis and has no area; the second lies flat and faces up.
    flat.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 } };
    // All stored normals point up, so a zero normal in the result cannot have been copied from the
    // mesh.
    flat.norms.assign(flat.verts.size(), CIwFVec3(0, 1, 0));
    flat.indices = { 0, 1, 2, 3, 4, 5 };
    flat.drawCount = 6;
    ASSERT_TRUE(pool.appendMesh(flat));
    SR3DsceneModel m(unsigned(pool.meshList.size() - 1), &pool);
    const std::vector<float> f = flatten(m, false, true);
    ASSERT_EQ(f.size(), 2u * 12u);
    EXPECT_EQ(at(f, 0), CIwFVec3()) << "three corners on one line";
    EXPECT_EQ(at(f, 12), CIwFVec3(0, 1, 0));
}

TEST_F(model_merge_triangles, selectionRulesOverTheTree)
{
    struct Case {
        const char* what;
        void (*setup)(SR3DsceneModel& group);
        bool selectedOnly;
        size_t triangles;
    };
    const Case cases[] = {
        { "all", [](SR3DsceneModel&) {}, false, 24 },
        { "hidden group hides children", [](SR3DsceneModel& g) { g.visible = 0; }, false, 0 },
        { "deleted child", [](SR3DsceneModel& g) { g.children[1].deleted = 1; }, false, 12 },
        // The selection is made of top-level models: a selected group brings every part.
        { "selected group, children not", [](SR3DsceneModel& g) { g.selected = 1; }, true, 24 },
        { "selected group and one child",
          [](SR3DsceneModel& g) { g.selected = 1; g.children[0].selected = 1; }, true, 24 },
        { "unselected group, one child flagged", [](SR3DsceneModel& g) { g.children[0].selected = 1; }, true, 0 },
    };
    for (const Case& c : cases) {
        // Parts and group are made anew for each case, so no flag carries over to the next one.
        std::vector<SR3DsceneModel> parts { cubeModel(), cubeModel({ 5, 0, 0 }) };
        SR3DsceneModel group;
        group.newGroup(parts, -1);
        // Flags are set after grouping, since the rules are tried on the group's own children.
        c.setup(group);
        std::vector<float> out;
        ASSERT_TRUE(SR3DmergeTriangles::meshTriangles(group, &pool, CIwFMat(), out, true, true, c.selectedOnly,
                                                      false, 0, 0, {}));
        EXPECT_EQ(out.size() / 12, c.triangles) << c.what;
    }
}

TEST_F(model_merge_triangles, oneBedUsesPrintMatrixAtTheTopOnly)
{
    std::vector<SR3DsceneModel> parts { cubeModel({ 2, 0, 0 }) };
    parts[0].bedIndex = 7;  // children follow their top-level model
    SR3DsceneModel group;
    group.newGroup(parts, -1);
    group.bedIndex = 1;
    group.printMatrix = CIwFMat::translation({ 100, 0, 0 });
    SR3DsceneModelGroup list;
    list.append(group);
    list.append(group);
    // The same group stands in the list twice, but only the first is on bed 1, so 12 triangles are
    // expected and not 24.
    list.models[1].bedIndex = 2;

    std::vector<float> out;
    ASSERT_TRUE(list.mergedTriangleList(&pool, out, false, false, false, true, 1, {}));
    ASSERT_EQ(out.size(), 12u * 9u);
    // The lowest x is 0 from the cube, 2 from the child's own place and 100 from the print matrix.
    for (size_t i = 0; i < out.size(); i += 3)
        EXPECT_GE(out[i], 102.0f);
}

TEST_F(model_merge_triangles, textLettersFollowTheTextModel)
{
    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    // The letters are meshes held by the model itself, not indices into the pool.
    text.text.letters = { pool.meshList[0], pool.meshList[0] };
    text.Translate({ 0, 10, 0 });
    const std::vector<float> f = flatten(text, false, false);
    ASSERT_EQ(f.size(), 2u * 12u * 9u);
    // Starts at 1 and steps by 3 to visit each y, which stays second because the list is not
    // turned to z-up.
    for (size_t i = 1; i < f.size(); i += 3)
        EXPECT_GE(f[i], 10.0f);
}

TEST_F(model_merge_triangles, malformedMeshesFlattenOnlyTheirValidTriangles)
{
    SR3Dmesh bad = pool.meshList[0];
    bad.indices[3] = 5000;  // the second triangle points past the vertices
    bad.indices.push_back(0);  // and a partial triangle dangles at the end
    pool.meshList.push_back(bad);  // straight into the list, as an unchecked reader would
    SR3DsceneModel m(1, &pool);
    const std::vector<float> f = flatten(m, true, true);
    // Of 37 indices, 12 triples are whole and one of those is invalid: 11 triangles remain, and
    // the leftover index adds nothing.
    EXPECT_EQ(f.size(), 11u * 12u);
    m.meshIndex = 99;  // outside the pool
    EXPECT_TRUE(flatten(m, true, true).empty());
}

// A mesh of many triangles (written out in batches) lands after what the list already held, each
// valid triangle in order with its corners placed, the invalid ones spread through it leaving no
// gap, with and without normals.
TEST_F(model_merge_triangles, aLargeMeshAppendsEveryValidTriangleInOrder)
{
    SR3Dmesh big;
    const size_t triangles = 2000;
    for (size_t t = 0; t < triangles; ++t) {
        const float x = float(t);
        big.verts.insert(big.verts.end(), { { x, 0, 0 }, { x + 1, 0, 0 }, { x, 1, 0 } });
        const uint32_t first = uint32_t(3 * t);
        // Every 97th triangle points past the vertices.
        big.indices.insert(big.indices.end(), { first, t % 97 == 5 ? 999999u : first + 1, first + 2 });
    }
    pool.meshList.push_back(big);
    SR3DsceneModel m(1, &pool);
    m.Translate({ 0, 0, 7 });
    size_t valid = 0;
    for (size_t t = 0; t < triangles; ++t)
        valid += t % 97 == 5 ? 0 : 1;
    for (const bool normals : { false, true }) {
        const size_t per = normals ? 12 : 9;
        // The five values must survive, as the merge appends. Five is no multiple of 9 or 12, so
        // triangles written from a wrong start would show up.
        std::vector<float> out(5, -1.0f);  // what the list held before
        ASSERT_TRUE(SR3DmergeTriangles::meshTriangles(m, &pool, CIwFMat(), out, false, normals, false, false, 0, 0, {}));
        // Without normals this is 5 + 1979 x 9 = 17816 floats, with them 5 + 1979 x 12 = 23753.
        ASSERT_EQ(out.size(), 5 + valid * per) << "normals " << normals;
        EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 5), std::vector<float>(5, -1.0f));
        size_t at = 5;
        for (size_t t = 0; t < triangles; ++t) {
            if (t % 97 == 5)
                continue;
            const size_t corners = at + (normals ? 3 : 0);
            EXPECT_FLOAT_EQ(out[corners], float(t)) << "triangle " << t;
            // Past the normal, +0 to +2 is the first corner, +3 the second corner's x and +7 the
            // third corner's y.
            EXPECT_FLOAT_EQ(out[corners + 2], 7.0f) << "triangle " << t;
            EXPECT_FLOAT_EQ(out[corners + 3], float(t) + 1) << "triangle " << t;
            EXPECT_FLOAT_EQ(out[corners + 7], 1.0f) << "triangle " << t;
            if (normals) {
                // The triangle lies flat in z, so its normal is along z; either direction is
                // accepted here.
                EXPECT_FLOAT_EQ(std::fabs(out[at + 2]), 1.0f) << "triangle " << t;
            }
            // Moves on for valid triangles only, so a gap left for a skipped one would put every
            // later check out of step.
            at += per;
        }
    }
}

TEST_F(model_merge_triangles, indexedMergeOffsetsEachMesh)
{
    SR3Dmesh welded = pool.meshList[0];
    // Joining equal corners leaves 8 vertices, still used by 36 indices.
    welded.removeDuplicateVerts();
    pool.appendMesh(welded);
    std::vector<SR3DsceneModel> parts { SR3DsceneModel(1, &pool), SR3DsceneModel(1, &pool) };
    SR3DsceneModel group;
    group.newGroup(parts, -1);
    std::vector<CIwFVec3> vertices, normals;
    std::vector<uint32_t> indices;
    // A running vertex count that the merge raises by 8 for each cube. It is added to a mesh's
    // indices, so the second cube's must be exactly 8 higher than the first's.
    int offset = 0;
    SR3DmergeTriangles::mergeMeshes(group, offset, &pool, CIwFMat(), vertices, normals, indices, false, true, false,
                                    false, 0, 0);
    EXPECT_EQ(offset, 16);
    ASSERT_EQ(indices.size(), 72u);
    for (size_t k = 0; k < 36; ++k)
        EXPECT_EQ(indices[36 + k], indices[k] + 8);
}

TEST_F(model_merge_triangles, createMeshesFromVertsSplitsAt65535Vertices)
{
    std::vector<CIwFVec3> vertices;
    std::vector<uint32_t> indices;
    for (uint32_t t = 0; t < 30000; ++t) {
        const float x = float(t);
        vertices.insert(vertices.end(), { { x, 0, 0 }, { x + 1, 0, 0 }, { x, 1, 0 } });
        indices.insert(indices.end(), { 3 * t, 3 * t + 1, 3 * t + 2 });
    }
    const size_t before = pool.meshList.size();
    SR3DmergeTriangles::createMeshesFromVerts(&pool, vertices, indices, 0xff00ff00);
    // Each triangle has three vertices of its own, so 65535 / 3 = 21845 fit into one mesh and the
    // other 8155 go into a second.
    ASSERT_EQ(pool.meshList.size(), before + 2);
    // Taken only after the call, because appending meshes can move the ones already in the list.
    const SR3Dmesh& first = pool.meshList[before];
    const SR3Dmesh& second = pool.meshList[before + 1];
    EXPECT_EQ(first.indices.size() / 3, 21845u);
    EXPECT_EQ(second.indices.size() / 3, 8155u);
    EXPECT_EQ(first.name, "BOOLEAN");
    EXPECT_EQ(first.idType, 17u);
    EXPECT_EQ(first.drawCount, first.indices.size());
    // The second mesh begins with triangle 21845, whose first corner has that number as its x.
    EXPECT_EQ(second.verts.front(), CIwFVec3(21845, 0, 0));
    EXPECT_EQ(first.norms.size(), first.verts.size());
}

TEST_F(model_merge_triangles, mergedSceneIsAClosedSolidForAdmesh)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // A cube, and a group holding a cube stretched to 2 x 3 x 1 and turned a quarter about Y. The
    // mesh carries no usable normals, as some builders leave it: the facets still get true ones.
    for (CIwFVec3& n : pool.meshList[0].norms)
        n = CIwFVec3();
    SR3DsceneModelGroup list;
    SR3DsceneModel plain = cubeModel({ -5, 0, 0 });
    list.append(plain);
    std::vector<SR3DsceneModel> parts { cubeModel() };
    parts[0].Scale(CIwFVec3 { 2, 3, 1 });
    SR3DsceneModel group;
    group.newGroup(parts, -1);
    group.Rotate(CIwFMat::rotationY(float(M_PI / 2)), { 0, 0, 0 });
    group.Translate({ 4, 0, 0 });
    list.append(group);
    SR3DsceneModel gone = cubeModel({ 20, 0, 0 });
    gone.deleted = 1;
    list.append(gone);

    std::vector<float> facets;
    ASSERT_TRUE(list.mergedTriangleList(&pool, facets, true, true, false, false, 0, {}));
    // Two cubes of 12 facets each; the deleted third one must add nothing.
    ASSERT_EQ(facets.size(), 24u * 12u);
    t3dtest::TempDir dir;
    const std::string stl = dir.path() + "/scene.stl";
    writeBinaryStl(stl, facets);
    const std::string report = t3dtest::runAdmesh(stl);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of facets"), 24.0) << report;
    // The plain cube is 5 units to the left and the group 4 to the right, so they never touch and
    // count as separate solids.
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), 2.0) << report;
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Edges fixed"), 0.0) << report;
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets reversed"), 0.0) << report;
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0) << report;
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets added"), 0.0) << report;
    // Facet normals must agree with the winding, though the mesh's stored ones were all set to
    // zero.
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Normals fixed"), 0.0) << report;
    // The plain cube gives 1 and the stretched one 2 x 3 x 1 = 6; turning and moving change
    // neither.
    EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), 7.0, 1e-3) << report;
}
