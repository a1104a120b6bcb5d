/*
 * Exercises a scene model on its own and as a group: bounds, copying, snap point lookup, mesh
 * ownership in the pool, transforms and flags. A model refers to its mesh by index into the pool
 * and keeps a cached box, while a group holds its children by value, each placed in the group's
 * space. Bounds therefore run from the mesh through each child's matrix and then the group's, and
 * most tests pick placements that move along different axes to show which matrices went in. An
 * empty box is one whose minimum lies above its maximum.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "model/BoxUtil.h"
#include "model/ModelFlags.h"
#include "model/SR3DsceneModel.h"
#include "tests/model/ModelTestUtil.h"

namespace {

class model_scene_model : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 }));  // mesh 0
        pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 2, 2, 2 }));  // mesh 1
    }
    SR3DsceneModel meshModel(unsigned index, CIwFVec3 at = {})
    {
        SR3DsceneModel m(index, &pool);
        m.Translate(at);
        return m;
    }
    SR3DmeshPool pool;
};

// Compares without tolerance, which works because the boxes passed in have whole-number corners
// that float holds exactly.
void expectBox(const bbox3d& b, CIwFVec3 min, CIwFVec3 max)
{
    EXPECT_EQ(b.min, min);
    EXPECT_EQ(b.max, max);
}

struct CountingDisplay : SR3DsceneModelDisplayObject {
    int calls = 0;
    void render(SR3DsceneModel&, SR3DmeshPool*, CIwFMat&, CIwFMat&, bool, CIwMaterial*, IwGxPrimType,
                unsigned) override
    {
        ++calls;
    }
};

}  // namespace

TEST_F(model_scene_model, meshModelTakesMeshBoxAndMaterial)
{
    // Has to be set before the model is made, since the constructor takes the material over from
    // the mesh.
    pool.meshList[0].material.ambient = 0xff123456;
    const SR3DsceneModel m(0, &pool);
    EXPECT_EQ(m.modelType, 0);
    EXPECT_EQ(m.material.ambient, 0xff123456u);
    expectBox(m.box, { 0, 0, 0 }, { 1, 1, 1 });
    EXPECT_EQ(m.colour, 0xff8c7c16u);
    EXPECT_TRUE(m.fileFlag17 && m.printable && m.visible);

    SR3DsceneModel none;
    // With no mesh to measure, the box stays inside out with its minimum at 1e8, so that growing
    // it by a first point would give just that point.
    none.calcBounds(&pool, CIwFMat::g_Identity);
    EXPECT_GT(none.box.min.x, none.box.max.x);
    EXPECT_EQ(none.box.min.x, 1e8f);
}

TEST_F(model_scene_model, calcBoundsUsesCachedBoxWithoutPool)
{
    SR3DsceneModel m = meshModel(0);
    // The mesh's box changes after the model has cached it. Without a pool the bounds come from
    // the cache and stay at 1; with one they are read again and give 5.
    pool.meshList[0].box.max = { 5, 5, 5 };
    m.calcBounds(nullptr, CIwFMat::g_Identity);
    EXPECT_EQ(m.box.max.x, 1.0f);
    m.calcBounds(&pool, CIwFMat::g_Identity);
    EXPECT_EQ(m.box.max.x, 5.0f);
}

TEST_F(model_scene_model, groupBoundsIncludeHiddenChildrenUnderGroupMatrix)
{
    // The parts span 10 to 11 and -5 to -3 in x, so the group spans -5 to 11. Its center is the
    // middle in x and z, 3 and 1, but the bottom in y, 0.
    std::vector<SR3DsceneModel> parts { meshModel(0, { 10, 0, 0 }), meshModel(1, { -5, 0, 0 }) };
    parts[0].selected = 1;
    SR3DsceneModel group;
    ASSERT_TRUE(group.newGroup(parts, 3));
    EXPECT_FALSE(parts[0].selected);  // sources are deselected
    EXPECT_FALSE(group.children[0].selected);
    expectBox(group.box, { -5, 0, 0 }, { 11, 2, 2 });
    EXPECT_EQ(group.center, CIwFVec3(3, 0, 1));

    group.children[1].visible = 0;
    group.children[1].deleted = 1;
    group.children[0].Translate({ 1, 0, 0 });
    group.Translate({ 0, 100, 0 });
    // The first child now ends at 12, and the hidden, deleted one still holds the minimum at -5.
    // modelBox is the union before the group's matrix and box the one after it, so only box is
    // raised by 100.
    group.calcBounds(&pool, CIwFMat::g_Identity);
    expectBox(group.modelBox, { -5, 0, 0 }, { 12, 2, 2 });
    expectBox(group.box, { -5, 100, 0 }, { 12, 102, 2 });
    // The group counts itself, and a lone mesh model counts as none.
    EXPECT_EQ(group.groupCount(false), 1u);
    EXPECT_EQ(meshModel(0).groupCount(false), 0u);

    std::vector<SR3DsceneModel> list { meshModel(0) };
    const SR3DsceneModel fromList(list);
    EXPECT_EQ(fromList.modelType, 1);
    EXPECT_GT(fromList.box.min.x, fromList.box.max.x);  // left for the caller
}

TEST_F(model_scene_model, copiesShareDisplayObjectAndKeepSnapIds)
{
    SR3DsceneModel m = meshModel(0);
    auto display = std::make_shared<CountingDisplay>();
    m.displayObject = display;
    snapPoint p;
    p.createUniqueID();
    m.snapPoints.push_back(p);
    {
        SR3DsceneModel copy = m;
        EXPECT_EQ(copy.displayObject.get(), display.get());
        EXPECT_EQ(copy.snapPoints[0].uniqueId, p.uniqueId);
        // The owners are the local pointer, m and the copy: copying shares the display object
        // instead of cloning it. When the copy goes out of scope two remain.
        EXPECT_EQ(display.use_count(), 3);
    }
    EXPECT_EQ(display.use_count(), 2);
    m = m;  // self-assignment changes nothing
    EXPECT_EQ(m.snapPoints.size(), 1u);
}

TEST_F(model_scene_model, findSnapPointsReportsTheChildHoldingIt)
{
    // The snap point must be added before the model goes into a vector, because each level of
    // grouping works on copies. That is also why the model found is compared with the address
    // inside the outermost group and not with this variable.
    SR3DsceneModel grandchild = meshModel(0);
    snapPoint p;
    p.createUniqueID();
    grandchild.snapPoints.push_back(p);
    std::vector<SR3DsceneModel> inner { meshModel(1), grandchild };
    SR3DsceneModel innerGroup;
    innerGroup.newGroup(inner, -1);
    std::vector<SR3DsceneModel> outer { meshModel(0), innerGroup };
    SR3DsceneModel group;
    group.newGroup(outer, -1);

    SR3DsceneModel* model = nullptr;
    snapPoint* point = nullptr;
    std::string id = p.uniqueId;
    EXPECT_EQ(group.findSnapPoints(id, model, point), 1);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->uniqueId, p.uniqueId);
    EXPECT_EQ(model, &group.children[1].children[1]);
    std::string missing(40, '0');
    EXPECT_EQ(group.findSnapPoints(missing, model, point), -1);
}

TEST_F(model_scene_model, uniqueModelsAndMeshRemoval)
{
    std::vector<SR3DsceneModel> parts { meshModel(0), meshModel(1) };
    SR3DsceneModel group;
    group.newGroup(parts, -1);
    // Each mesh child gets a copy of its mesh at the end of the pool. Meshes 0 and 1 are copied to
    // 2 and 3, the children refer to the copies, and the result equals the last new index.
    EXPECT_EQ(group.createUniqueModels(&pool), 3);
    EXPECT_EQ(group.children[0].meshIndex, 2);
    EXPECT_EQ(pool.meshList.size(), 4u);
    EXPECT_TRUE(group.findModel(3));
    EXPECT_FALSE(group.findModel(0));

    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    // A text model has no mesh to copy: the result is -1 and the pool does not grow.
    EXPECT_EQ(text.createUniqueModels(&pool), -1);
    EXPECT_EQ(pool.meshList.size(), 4u);

    pool.meshList[2].name = "third";
    SR3DsceneModel first = meshModel(1);
    // With true the mesh itself leaves the pool and those behind it move down, so the mesh named
    // third goes from index 2 to 1. With false, as below, the model is marked deleted and
    // deselected.
    first.deleteMeshes(&pool, true);
    EXPECT_EQ(pool.meshList.size(), 3u);
    EXPECT_EQ(pool.meshList[1].name, "third");
    first.deleteMeshes(&pool, false);
    EXPECT_TRUE(first.deleted && !first.selected);
}

TEST_F(model_scene_model, transformEdgeCases)
{
    SR3DsceneModel m = meshModel(0, { 0, 5, 0 });
    m.floor();
    EXPECT_EQ(m.modelMatrix.t.y, 0.0f);
    EXPECT_EQ(m.box.min.y, 0.0f);

    SR3DsceneModel rotated = meshModel(0);
    rotated.modelMatrix = CIwFMat::rotationY(0.5f);
    const float offDiagonal = rotated.modelMatrix.m[0][2];
    // Only the diagonal is set, and it is set rather than multiplied: the result is 2, not 2 cos
    // 0.5, or about 1.76. The rotation's off-diagonal terms stay.
    rotated.ScaleFromOrigin({ 2, 2, 2 });
    EXPECT_EQ(rotated.modelMatrix.m[0][0], 2.0f);
    EXPECT_EQ(rotated.modelMatrix.m[0][2], offDiagonal);

    SR3DsceneModel scaled = meshModel(0, { 1, 2, 3 });
    scaled.Scale(CIwFVec3 { 2, 2, 2 });
    // The print matrix leaves out the scale and adds the offset to the position: 1 + 10 gives 11.
    // The scale box is the reverse, scaled but not moved.
    scaled.createPrintMatrix({ 10, 0, 0 });
    EXPECT_EQ(scaled.printMatrix.getScale(), CIwFVec3(1, 1, 1));
    EXPECT_EQ(scaled.printMatrix.t, CIwFVec3(11, 2, 3));
    expectBox(scaled.getScaleBox(), { 0, 0, 0 }, { 2, 2, 2 });

    // Scale applies m in the model's own space, revScale in the parent's: they do not cancel.
    SR3DsceneModel moved = meshModel(0, { 4, 0, 0 });
    const CIwFMat m2 = CIwFMat::scaling({ 2, 2, 2 });
    // Doubling in the model's space leaves the position at 4; halving in the parent's space then
    // halves the position too, giving 2.
    moved.Scale(m2, false);
    moved.revScale(m2.inverse(), false);
    EXPECT_NE(moved.modelMatrix.t, CIwFVec3(4, 0, 0));
    // With true the matrix replaces the model's own instead of being combined with it, so the
    // position is gone as well.
    moved.Scale(m2, true);
    EXPECT_EQ(moved.modelMatrix, m2);
}

TEST_F(model_scene_model, selectedBoxAndRadiusQueries)
{
    SR3DsceneModel m = meshModel(1, { 3, 0, 0 });
    CIwFMat identity;
    bbox3d out;
    m.getSelectedBBox(out, identity, false, false);
    EXPECT_GT(out.min.x, out.max.x);
    m.selected = 1;
    m.printMatrix = CIwFMat::translation({ 100, 0, 0 });
    // The last argument chooses the print matrix in place of the model matrix; the two are not
    // combined, or the box would start at 103.
    m.getSelectedBBox(out, identity, false, true);
    expectBox(out, { 100, 0, 0 }, { 102, 2, 2 });

    float radius = 50.0f;
    // The farthest vertex, (5, 2, 2), is less than 6 from the origin, so the 50 passed in stands.
    // The radius is both input and output, and must start at 0 for a fresh measurement.
    m.getRadiusFromTVerts(&pool, identity, { 0, 0, 0 }, radius);
    EXPECT_EQ(radius, 50.0f);  // never lowered
    radius = 0.0f;
    m.getRadiusFromTVerts(&pool, identity, { 3, 0, 0 }, radius);
    // The farthest vertex is off by 2 on every axis, which would give the root of 12 in space. The
    // root of 8 shows that only two axes count.
    EXPECT_FLOAT_EQ(radius, std::sqrt(8.0f));

    bbox3d exact;
    m.calcBBoxFromTVerts(&pool, exact, identity);
    expectBox(exact, { 3, 0, 0 }, { 5, 2, 2 });
}

TEST_F(model_scene_model, modelFlagsMapOnePlace)
{
    SR3DsceneModel m;
    ModelFlags::setConnector(m, true);
    ModelFlags::setMarker(m, 1, true);
    ModelFlags::setMarker(m, 2, true);
    ModelFlags::setMarker(m, 3, true);
    ModelFlags::setSingleMesh(m, false);
    EXPECT_TRUE(m.fileFlag15 && m.kind1SnapPointRead && m.fileFlag16 && m.kind3SnapPointRead);
    EXPECT_FALSE(m.fileFlag17);
    EXPECT_FALSE(ModelFlags::marker(m, 4));
    EXPECT_FALSE(m.weldedGroup);
}

TEST_F(model_scene_model, boxesFromMeshesLeaveEveryChildInItsGroupsSpace)
{
    SR3DsceneModel inner;
    inner.modelType = SR3DsceneModel::TYPE_GROUP;
    inner.children.push_back(meshModel(0, { 0, 5, 0 }));
    inner.modelMatrix.t = { 0, 0, 7 };
    SR3DsceneModel g;
    g.modelType = SR3DsceneModel::TYPE_GROUP;
    g.children = { meshModel(0, { 3, 0, 0 }), inner };
    g.modelMatrix.t = { 10, 0, 0 };
    // Emptied so that the boxes checked below can only come from the call itself.
    for (SR3DsceneModel& child : g.children)
        child.box.init();

    // In the group's space the children span (3, 0, 0) to (4, 1, 1) and (0, 5, 7) to (1, 6, 8).
    // Their union, moved by 10 in x, is the group's box. Each child's own box stops at its
    // parent's space, so the innermost one lacks the 7 in z.
    g.calcBBoxFromMeshes(&pool, g.box, CIwFMat::g_Identity);
    expectBox(g.box, { 10, 0, 0 }, { 14, 6, 8 });
    expectBox(g.children[0].box, { 3, 0, 0 }, { 4, 1, 1 });
    expectBox(g.children[1].box, { 0, 5, 7 }, { 1, 6, 8 });
    expectBox(g.children[1].children[0].box, { 0, 5, 0 }, { 1, 6, 1 });
    // The same children boxes as a plain bounds pass gives them.
    SR3DsceneModel again = g;
    again.calcBounds(&pool, CIwFMat::g_Identity);
    expectBox(again.children[1].box, { 0, 5, 7 }, { 1, 6, 8 });
    expectBox(again.box, g.box.min, g.box.max);
}

// The box the print beds are packed and checked with has the corners of the full vertex box, to
// the bit, whatever the placement: moved, turned, mirrored, scaled unevenly.
TEST_F(model_scene_model, placedBoundsHaveTheCornersOfTheVertexBox)
{
    std::vector<CIwFVec3> verts;
    for (int k = 0; k < 500; ++k)
        verts.push_back({ std::sin(k * 0.7f) * 40.0f, std::cos(k * 1.3f) * 25.0f + float(k % 17), float(k) * 0.031f - 7.0f });
    CIwFMat turned;
    // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so this turns about y
    // without scaling.
    turned.m[0][0] = 0.6f, turned.m[0][2] = -0.8f, turned.m[2][0] = 0.8f, turned.m[2][2] = 0.6f;
    turned.t = { 12.5f, -3.0f, 0.25f };
    CIwFMat mirrored = turned;
    mirrored.m[1][1] = -1.0f;
    CIwFMat stretched;
    // Besides the uneven scale, one off-diagonal term adds a shear, so the axes do not stay at
    // right angles.
    stretched.m[0][0] = 3.7f, stretched.m[1][1] = 0.13f, stretched.m[2][2] = 1.9f, stretched.m[0][1] = 0.4f;
    for (const CIwFMat& m : { CIwFMat::g_Identity, CIwFMat::translation({ 100, -2, 3 }), turned, mirrored, stretched }) {
        bbox3d full;
        full.bboxFromTVerts(verts, &m);
        const bbox3d placed = boxutil::placedBounds(verts, m);
        // Compared without tolerance, so placedBounds must round just as bboxFromTVerts does; a
        // different order of the same sums could fail here.
        EXPECT_EQ(placed.min, full.min);
        EXPECT_EQ(placed.max, full.max);
        EXPECT_EQ(placed.radius, 0.0f);
    }
    // With no vertices the box stays empty, and the matrix's translation does not turn it into a
    // point.
    EXPECT_TRUE(boxutil::isEmpty(boxutil::placedBounds({}, turned)));
}
