#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats3d/stl/import3D.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kColour = 0xff2080c0;

// A binary STL: 80-byte head, declared count, then the given triangles (normal zero).
std::string binaryStl(const std::string& head, uint32_t declared, const std::vector<std::vector<float>>& triangles)
{
    std::string bytes = head.substr(0, 80);
    bytes.resize(80, '\0');
    bytes.append(reinterpret_cast<const char*>(&declared), 4);
    for (const auto& t : triangles) {
        float record[12] = {};
        std::memcpy(record + 3, t.data(), 9 * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        bytes.append(2, '\0');
    }
    return bytes;
}

const std::vector<float> kTriangle { 0, 0, 0, 1, 0, 0, 0, 1, 0 };

const char* kAsciiTriangle = "solid t\n"
                             "  facet normal 0 0 1\n"
                             "    outer loop\n"
                             "      vertex 0 0 0\n"
                             "      vertex 1 0 0\n"
                             "      vertex 0 1 0\n"
                             "    endloop\n"
                             "  endfacet\n"
                             "endsolid t\n";

struct Import {
    t3dtest::TempDir dir;
    SR3DmeshPool pool;
    bbox3d box;
    int result = -1;
    bool done = false;

    explicit Import(const std::string& bytes, const std::string& name = "part.stl")
    {
        const std::string path = dir.write(name, bytes);
        result = import3D::importSTL(path.c_str(), &pool, kColour, box, nullptr, &done,
                                     [](void* user) { *static_cast<bool*>(user) = true; });
    }
};

void expectTriangle(const SR3Dmesh& m)
{
    ASSERT_EQ(m.verts.size(), 3u);
    // (0, 1, 0) in the file is (0, 0, -1) in the scene.
    EXPECT_EQ(m.verts[1], CIwFVec3(1, 0, 0));
    EXPECT_EQ(m.verts[2], CIwFVec3(0, 0, -1));
    for (const CIwFVec3& n : m.norms)
        EXPECT_EQ(n, CIwFVec3(0, 1, 0));
    EXPECT_EQ(m.indices, (std::vector<uint32_t> { 0, 1, 2 }));
    EXPECT_EQ(m.drawCount, 3u);
    EXPECT_EQ(m.idType, 13u);
    EXPECT_EQ(m.material.ambient, kColour);
    EXPECT_EQ(m.name, "part0");
}

}  // namespace

TEST(formats3d_stl_import, asciiAndBinaryGiveTheSameTriangle)
{
    const std::string files[] = { kAsciiTriangle, binaryStl("", 1, { kTriangle }),
                                  // A binary head that begins like the text form.
                                  binaryStl("solid made by a CAD program", 1, { kTriangle }),
                                  // Extra bytes after the declared records are ignored.
                                  binaryStl("", 1, { kTriangle, kTriangle }) };
    for (const std::string& bytes : files) {
        Import in(bytes);
        EXPECT_EQ(in.result, 0);
        EXPECT_TRUE(in.done);
        ASSERT_EQ(in.pool.meshList.size(), 1u);
        expectTriangle(in.pool.meshList[0]);
        EXPECT_EQ(in.box.min, CIwFVec3(0, 0, -1));
        EXPECT_EQ(in.box.max, CIwFVec3(1, 0, 0));
    }
}

TEST(formats3d_stl_import, facetOnlyAfterFiftyBlanksMeansBinary)
{
    const std::string text = "solid t\n" + std::string(50, ' ') + "facet normal 0 0 1\n" +
                             std::string(kAsciiTriangle).substr(29);
    Import late(text);
    EXPECT_TRUE(late.result == 3 || late.result == 4) << late.result;

    const std::string early = "solid t\n" + std::string(49, ' ') + "facet normal 0 0 1\n" +
                              std::string(kAsciiTriangle).substr(29);
    Import ascii(early);
    EXPECT_EQ(ascii.result, 0);
    EXPECT_EQ(ascii.pool.meshList.at(0).verts.size(), 3u);
}

TEST(formats3d_stl_import, truncatedBinaryKeepsTheCompleteRecordsFinished)
{
    std::vector<std::vector<float>> seven(7, kTriangle);
    std::string bytes = binaryStl("", 10, seven);
    bytes.append(20, '\x01');  // part of an eighth record
    Import in(bytes);
    EXPECT_EQ(in.result, 4);
    EXPECT_FALSE(in.done);
    ASSERT_EQ(in.pool.meshList.size(), 1u);
    const SR3Dmesh& m = in.pool.meshList[0];
    EXPECT_EQ(m.verts.size(), 21u);
    EXPECT_EQ(m.indices.size(), 21u);
    EXPECT_EQ(m.drawCount, 21u);
    EXPECT_EQ(m.box.max, CIwFVec3(1, 0, 0));
    EXPECT_EQ(in.box.min, CIwFVec3(0, 0, -1));
}

TEST(formats3d_stl_import, failureCodes)
{
    struct Case {
        std::string bytes;
        int result;
        size_t meshes;
    };
    const Case cases[] = {
        { "solid only a first line\n", 3, 0 },
        { binaryStl("", 0, { kTriangle }), 3, 0 },
        { std::string(83, '\0'), 3, 0 },
        { binaryStl("", 1, {}), 4, 1 },
        // A facet line but no vertex line: one mesh without triangles.
        { "solid t\n  facet normal 0 0 1\n    outer loop\n", 0, 1 },
    };
    for (const Case& c : cases) {
        Import in(c.bytes);
        EXPECT_EQ(in.result, c.result);
        EXPECT_EQ(in.pool.meshList.size(), c.meshes);
        if (c.meshes) {
            EXPECT_TRUE(in.pool.meshList[0].verts.empty());
        }
        // A mesh without triangles does not grow the caller's box.
        EXPECT_EQ(in.box.min.x, 1e8f);
    }

    SR3DmeshPool pool;
    bbox3d box;
    EXPECT_EQ(import3D::importSTL("/nonexistent/x.stl", &pool, kColour, box, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(pool.meshList.empty());
}

TEST(formats3d_stl_import, unreadableNumbersKeepTheCornerOfThePreviousFacet)
{
    const std::string text = std::string(kAsciiTriangle).substr(0, std::string(kAsciiTriangle).rfind("endsolid")) +
                             "  facet normal 0 0 1\n    outer loop\n      vertex 5 x 5\n      vertex\n"
                             "      vertex +2 2e0 0\n    endloop\n  endfacet\n";
    Import in(text);
    ASSERT_EQ(in.result, 0);
    const SR3Dmesh& m = in.pool.meshList.at(0);
    ASSERT_EQ(m.verts.size(), 6u);
    EXPECT_EQ(m.verts[3], CIwFVec3(5, 0, 0));   // x read, y and z kept from (0, 0, 0)
    EXPECT_EQ(m.verts[4], CIwFVec3(1, 0, 0));   // nothing read
    EXPECT_EQ(m.verts[5], CIwFVec3(2, 0, -2));
}

TEST(formats3d_stl_import, meshNameComesFromTheFileName)
{
    Import in(kAsciiTriangle, "cube.stl");
    EXPECT_EQ(in.pool.meshList.at(0).name, "cube0");
    SR3DmeshPool pool;
    bbox3d box;
    import3D::importSTLBytes(kAsciiTriangle, "abc.stl", &pool, kColour, box);
    EXPECT_EQ(pool.meshList.at(0).name, "abc0");
}
