// Text files some editors save with a UTF-8 byte order mark before the first line read as the same
// files without it: OBJ read plainly and in blocks, from a file and from text, its material
// library, and text STL. A binary STL whose head happens to begin with those bytes stays binary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats3d/obj/OBJMaterial.h"
#include "formats3d/stl/import3D.h"
#include "tests/formats3d/ObjTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// Reads the OBJ text from a file or as text, with blocks of at least `smallestBlock` bytes (0: the
// plain reading); its material library lies beside it.
void readObj(const std::string& text, bool fromFile, size_t smallestBlock, objtest::Result& out)
{
    t3dtest::TempDir dir;
    dir.write("model.obj", text);
    dir.write("model.mtl", kMark + "newmtl red\nKd 1 0 0\n");
    objtest::read(dir, false, smallestBlock, out, fromFile ? nullptr : &text);
}

std::string stlBinary(const std::string& head, const std::vector<float>& corners)
{
    std::string bytes = head;
    bytes.resize(80, ' ');
    const uint32_t count = uint32_t(corners.size() / 9);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t t = 0; t < count; ++t) {
        float record[12] = {};
        std::memcpy(record + 3, corners.data() + 9 * t, 9 * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        bytes.append(2, '\0');
    }
    return bytes;
}

int importStl(const std::string& bytes, SR3DmeshPool& pool)
{
    t3dtest::TempDir dir;
    const std::string path = dir.write("part.stl", bytes);
    bbox3d box;
    return import3D::importSTL(path.c_str(), &pool, 0xff2080c0, box, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(formats3d_byte_order_mark, anObjFileAndItsLibraryReadAsWithoutIt)
{
    // Vertices first (a mark before "v" would lose the first vertex and break the face), and a
    // library statement first (a mark before "mtllib" would lose the colour).
    std::string faces;
    for (int k = 0; k < 200; ++k)
        faces += "f 1 2 3\n";
    const std::string files[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\n" + faces,
        "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\n" + faces,
    };
    for (const std::string& file : files) {
        for (const bool fromFile : { true, false }) {
            for (const size_t smallestBlock : { size_t(0), size_t(64) }) {
                SCOPED_TRACE(file.substr(0, 6) + (fromFile ? " from a file" : " as text") + ", blocks of "
                             + std::to_string(smallestBlock));
                objtest::Result plain, marked;
                readObj(file, fromFile, smallestBlock, plain);
                readObj(kMark + file, fromFile, smallestBlock, marked);
                ASSERT_EQ(plain.code, 0);
                ASSERT_FALSE(plain.nothingRead);
                EXPECT_EQ(marked.code, 0);
                EXPECT_FALSE(marked.nothingRead);
                EXPECT_EQ(marked.readToEnd, plain.readToEnd);
                EXPECT_EQ(marked.errors, plain.errors);
                ASSERT_EQ(marked.pool.meshList.size(), plain.pool.meshList.size());
                for (size_t i = 0; i < plain.pool.meshList.size(); ++i) {
                    EXPECT_EQ(marked.pool.meshList[i].verts, plain.pool.meshList[i].verts);
                    EXPECT_EQ(marked.pool.meshList[i].indices, plain.pool.meshList[i].indices);
                    EXPECT_TRUE(marked.pool.meshList[i].material == plain.pool.meshList[i].material);
                }
            }
        }
    }
}

TEST(formats3d_byte_order_mark, aMaterialLibraryKeepsItsFirstMaterial)
{
    std::vector<OBJMaterial> materials;
    OBJreadMatlibText("/nowhere", kMark + "newmtl A\nKd 1 0 0\n", materials, nullptr);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].name, "A");
    EXPECT_FLOAT_EQ(materials[0].Kd[0], 1.0f);
}

TEST(formats3d_byte_order_mark, aTextStlReadsAsWithoutItAndABinaryHeadStaysBinary)
{
    const std::string text = "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 2 0 0\n"
                             "   vertex 0 3 0\n  endloop\n endfacet\nendsolid t\n";
    SR3DmeshPool plain, marked;
    ASSERT_EQ(importStl(text, plain), import3D::STL_OK);
    EXPECT_EQ(importStl(kMark + text, marked), import3D::STL_OK);
    ASSERT_EQ(marked.meshList.size(), 1u);
    EXPECT_EQ(marked.meshList[0].verts, plain.meshList[0].verts);

    // Exactly as long as its count declares: binary, whatever its head begins with.
    SR3DmeshPool binary;
    EXPECT_EQ(importStl(stlBinary(kMark + "solid head", { 0, 0, 0, 2, 0, 0, 0, 3, 0 }), binary), import3D::STL_OK);
    ASSERT_EQ(binary.meshList.size(), 1u);
    EXPECT_EQ(binary.meshList[0].verts, plain.meshList[0].verts);
}
