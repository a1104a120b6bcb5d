/*
 * Builds a tree with a mesh model beside a group that holds one visible, one hidden and one empty
 * model, then checks what arrange collects. The output holds pointers into the tree itself, so the
 * matrices, boxes and radii it sets can be read back through root.
 */
#include <gtest/gtest.h>

#include "model/SR3DsceneModel.h"
#include "tests/model/ModelTestUtil.h"

TEST(model_arrange, floorsVisibleMeshModelsDepthFirstAndMeasuresTheirRadius)
{
    // The mesh reaches down to y = -1 and the models sit at different heights under a raised
    // parent, so a lowest point of 0 shows that each was floored separately.
    SR3DmeshPool pool;
    pool.appendMesh(modeltest::cube({ -3, -1, -4 }, { 3, 1, 4 }));
    SR3DsceneModel a(0, &pool), b(0, &pool), hidden(0, &pool), empty;
    a.Translate({ 100, -5, 0 });
    b.Translate({ 0, 7, 0 });
    hidden.visible = 0;
    std::vector<SR3DsceneModel> inner { b, hidden, empty };
    SR3DsceneModel sub;
    sub.newGroup(inner, -1);
    std::vector<SR3DsceneModel> outer { a, sub };
    SR3DsceneModel root;
    root.newGroup(outer, -1);

    std::vector<SR3DsceneModel*> out;
    CIwFMat parent = CIwFMat::translation({ 0, 50, 0 });
    root.arrange(out, &pool, parent);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], &root.children[0]);
    EXPECT_EQ(out[1], &root.children[1].children[0]);
    for (SR3DsceneModel* m : out) {
        EXPECT_FLOAT_EQ(m->box.min.y, 0.0f);
        EXPECT_FLOAT_EQ(m->packRadius, 5.0f + 2.0f);  // the corner (3, 4) in x-z, plus 2
    }
    EXPECT_FLOAT_EQ(root.children[0].modelMatrix.t.x, 100.0f);
    EXPECT_FLOAT_EQ(root.children[1].children[1].packRadius, 0.0f);
}
