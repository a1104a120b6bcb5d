#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "formats3d/stl/import3D.h"
#include "tests/support/TestEnvironment.h"

// The fixture holds a textured quad body, an arm connector pyramid and an "#up" marker, with a
// CR-LF material library whose names hold blanks.
TEST(formats3d_obj_fixtures, bodyWithConnectorAndUpMarker)
{
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    OBJimport(&pool, t3dtest::fixture("formats3d/obj"), "pyramid_snap.obj", 0xff808080, false, box, snaps, errors,
              nullptr, nullptr);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(pool.meshList.size(), 1u);
    const SR3Dmesh& body = pool.meshList[0];
    EXPECT_EQ(body.name, "Red_coloured");
    EXPECT_EQ(body.verts.size(), 6u);
    EXPECT_EQ(body.uvs.size(), 6u);
    EXPECT_EQ(body.material.ambient, 0xff0000ffu);
    EXPECT_EQ(body.material.diffuse, 0xff191919u);

    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].kind, 1);
    EXPECT_EQ(snaps[0].groupName, "Arm");
    EXPECT_EQ(snaps[0].colour, 0xffff0000u);  // the pairing key is the drawn colour, blue
    EXPECT_TRUE(snaps[0].flip);
    EXPECT_EQ(snaps[0].frame.origin, CIwFVec3(0, 3, 0));
    EXPECT_EQ(snaps[0].frame.direction, CIwFVec3(0, 1, 0));
    EXPECT_EQ(snaps[1].kind, 4);
    // The library's texture is missing; the pool still names it.
    ASSERT_EQ(pool.textureFiles.size(), 1u);
    EXPECT_EQ(pool.textureFiles[0], "missing texture.png");
}

TEST(formats3d_obj_fixtures, stlFixtures)
{
    struct Case {
        const char* file;
        int result;
        size_t triangles;
    };
    const Case cases[] = { { "triangle_ascii.stl", 0, 1 },
                           { "triangle_solid_head.stl", 0, 2 },
                           { "truncated_10_of_7.stl", 4, 7 } };
    for (const Case& c : cases) {
        SR3DmeshPool pool;
        bbox3d box;
        const std::string path = t3dtest::fixture(std::string("formats3d/obj/") + c.file);
        EXPECT_EQ(import3D::importSTL(path.c_str(), &pool, 0xff808080, box, nullptr, nullptr, nullptr), c.result);
        ASSERT_EQ(pool.meshList.size(), 1u) << c.file;
        EXPECT_EQ(pool.meshList[0].drawCount, 3 * c.triangles) << c.file;
    }
}
