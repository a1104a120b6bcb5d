/*
 * Opens each of three stored scene files with Y3Dimport and checks that it yields the same
 * settings text, mesh pool, texture and model tree, so a reader change that alters any of these
 * fails here.
 */
#include <gtest/gtest.h>

#include "graphics/CIwTexture.h"
#include "tests/formats3d/Y3dTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace y3dtest;

// Files written by an earlier build must keep opening the same way: the key, the packings and
// the block layout are all part of the format.
TEST(formats3d_y3d_fixtures, storedScenesOpenWithTheirContent)
{
    for (const char* name : { "scene_scrambled.y3d", "scene_plain.y3d", "version6.y3d" }) {
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        std::string ini;
        Y3Dfile file;
        file.Y3Dimport(t3dtest::fixture(std::string("formats3d/y3d/") + name), &pool, list, ini, 0);
        EXPECT_TRUE(file.errors.empty()) << name;
        EXPECT_EQ(ini, "[print]\nprofile=standard\n") << name;
        // The counts that guard an index below are ASSERTs: a wrong one leaves the whole test, so
        // nothing is read past the end, but the remaining files are not opened either.
        ASSERT_EQ(pool.meshList.size(), 2u) << name;
        EXPECT_EQ(pool.meshList[0].name, "cube");
        EXPECT_EQ(pool.meshList[0].indices.size(), 36u);
        ASSERT_EQ(pool.textures.size(), 1u) << name;
        EXPECT_EQ(pool.textures[0]->GetWidth(), 2u);
        ASSERT_EQ(list.models.size(), 2u) << name;
        EXPECT_EQ(list.models[0].material.textureIndex, 0);
        ASSERT_EQ(list.models[0].snapPoints.size(), 1u);
        EXPECT_EQ(list.models[0].snapPoints[0].uniqueId, std::string(40, 'c'));
        EXPECT_EQ(list.models[0].kind1SnapPointRead, 1);
        const SR3DsceneModel& group = list.models[1];
        ASSERT_EQ(group.children.size(), 2u) << name;
        // The first child finds its mesh by number, here the second in the pool, so the reader
        // must keep the meshes in stored order.
        EXPECT_EQ(group.children[0].meshIndex, 1);
        EXPECT_EQ(group.children[0].modelMatrix.t, (CIwFVec3 { 20, 0, 0 }));
        EXPECT_EQ(group.children[1].text.text, "A");
        EXPECT_EQ(group.children[1].text.letters.size(), 1u);
    }
}
