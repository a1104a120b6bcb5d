#include <gtest/gtest.h>

#include "model/SR3Dmesh.h"
#include "tests/model/ModelTestUtil.h"

namespace {

// The camera looks down -z from the origin; meshes sit 10 units in front of it.
struct Pick {
    CIwFMat model = CIwFMat::translation({ 0, 0, -10 });
    CIwFMat view;
    touchObject touch;
    bool at(SR3Dmesh& mesh, CIwFVec2 p) { return mesh.touchMesh(p, touch, model, view, -800.0f); }
};

}  // namespace

TEST(model_pick, picksTheTriangleUnderThePoint)
{
    // Two triangles of a square; screen x = -800 * x / -10 = 80 x.
    SR3Dmesh mesh = modeltest::square(0, 0, 1, 1);
    Pick pick;
    ASSERT_TRUE(pick.at(mesh, { 60, 20 }));  // (0.75, 0.25): lower-right triangle
    EXPECT_EQ(pick.touch.firstVertex, 0);
    EXPECT_FLOAT_EQ(pick.touch.depth, -10.0f);
    EXPECT_EQ(pick.touch.corners[1], CIwFVec3(1, 0, -10));

    Pick other;
    ASSERT_TRUE(other.at(mesh, { 20, 60 }));  // (0.25, 0.75): upper-left triangle
    EXPECT_EQ(other.touch.firstVertex, 3);
}

TEST(model_pick, sharedEdgeGoesToTheFirstTriangleAndMissesLeaveRecord)
{
    SR3Dmesh mesh = modeltest::square(0, 0, 1, 1);
    Pick pick;
    ASSERT_TRUE(pick.at(mesh, { 40, 40 }));  // on the diagonal both share
    EXPECT_EQ(pick.touch.firstVertex, 0);

    Pick miss;
    EXPECT_FALSE(miss.at(mesh, { 200, 200 }));
    EXPECT_EQ(miss.touch.firstVertex, -1);
    EXPECT_EQ(miss.touch.depth, -1e20f);
}

TEST(model_pick, nearerMeshWinsAndNormalFacesTheViewer)
{
    SR3Dmesh far = modeltest::square(-1, -1, 1, 1, 0.0f);
    // Clockwise as seen from the camera: its geometric normal points away.
    SR3Dmesh nearBack = modeltest::triangleList({ { -1, -1, 5 }, { -1, 1, 5 }, { 1, 1, 5 } });
    Pick pick;
    ASSERT_TRUE(pick.at(far, { -10, 10 }));
    ASSERT_TRUE(pick.at(nearBack, { -10, 10 }));
    EXPECT_FLOAT_EQ(pick.touch.depth, -5.0f);
    EXPECT_EQ(pick.touch.corners[0].z, -5.0f);
    EXPECT_GT(pick.touch.normal.z, 0.0f);  // towards the camera at the origin
    // A farther mesh tested afterwards does not replace the nearer hit.
    ASSERT_TRUE(pick.at(far, { -10, 10 }));
    EXPECT_FLOAT_EQ(pick.touch.depth, -5.0f);
}
