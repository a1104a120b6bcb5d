/*
 * Writes small meshes as STL, PLY and OFF and checks the files by their exact text or size, with
 * the programs admesh and assimp, and, for PLY, with the matching reader. The STL and PLY writers
 * derive their path from the mesh name, below a models folder in the working directory, so their
 * tests run inside a temporary folder. The OFF writer takes a path and a whole scene, and needs no
 * change of directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "formats3d/off/OFFfile.h"
#include "formats3d/ply/PLYFileReader.h"
#include "formats3d/ply/PLYFileWriter.h"
#include "formats3d/stl/STLexport.h"
#include "model/SR3DsceneModel.h"
#include "tests/formats3d/AssimpInfo.h"
#include "tests/formats3d/Y3dTestSupport.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using t3dtest::TempDir;

// The single-mesh writers write below the working folder: each test runs in its own.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old directory has to be saved before the change. The working directory belongs to
        // the whole process, so these tests must not share a process with threads that rely on
        // relative paths.
        ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    // Runs before dir is destroyed, so the process has left the temporary folder by the time that
    // object goes away.
    void TearDown() override { ASSERT_EQ(chdir(m_previous), 0); }

    TempDir dir;

private:
    char m_previous[4096] = {};
};

// A triangle soup of the cube: three vertices and a normal slot per corner, as meshes from the
// readers are.
SR3Dmesh soupCube(const std::string& name)
{
    const SR3Dmesh indexed = y3dtest::cubeMesh(name);
    SR3Dmesh soup(name, 0, 0xff808080);
    // Copies one vertex per index, so the cube's 12 triangles become 36 vertices and shared
    // corners are repeated.
    for (uint32_t index : indexed.indices)
        soup.verts.push_back(indexed.verts[index]);
    soup.indices.resize(soup.verts.size());
    for (size_t i = 0; i < soup.indices.size(); ++i)
        soup.indices[i] = uint32_t(i);
    // Set by hand because the vertices and indices were filled directly. The normals come last, as
    // they depend on both.
    soup.drawCount = uint32_t(soup.indices.size());
    soup.calcNormals();
    return soup;
}

}  // namespace

class formats3d_mesh_writers_stl : public InTempFolder {};

TEST_F(formats3d_mesh_writers_stl, binaryCubeIsAClosedSolidForAdmesh)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh"));
    // Normal slots left zero, as some builders leave them: each facet still gets its true normal.
    SR3Dmesh cube = soupCube("cube");
    for (CIwFVec3& n : cube.norms)
        n = CIwFVec3();
    // The test makes no models folder itself, so the export has to provide it.
    ASSERT_EQ(import3D::exportSTL(&cube, import3D::STL_FORMAT_BINARY), 0);
    const std::string report = t3dtest::runAdmesh(dir.file("models/cube.stl"));
    SCOPED_TRACE(report);
    // Six faces of two triangles give 12 facets, and a side of 10 gives the volume 1000. The zero
    // counts mean that admesh had nothing to repair, neither the winding nor the normals.
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of facets"), 12.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), 1.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets added"), 0.0);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Normals fixed"), 0.0);
    EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), 1000.0, 1e-3);
    // A binary STL has an 80-byte header, a 4-byte count and 50 bytes per facet: 84 + 600 = 684
    // bytes.
    EXPECT_EQ(TempDir::read(dir.file("models/cube.stl")).size(), 84u + 50u * 12u);
}

TEST_F(formats3d_mesh_writers_stl, asciiWritesTheCornersAsStoredWithTheFacetsOwnNormal)
{
    // A smoothed corner normal in the slot does not reach the file.
    SR3Dmesh tri("cube", 0, 0);
    tri.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    // The first slot leans towards x, but the edges (1, 0, 0) and (0, 1, 0) have the cross product
    // (0, 0, 1), which is the normal expected in the file. The mesh has no indices, so its
    // vertices are taken in stored order.
    tri.norms = { { 0.6f, 0, 0.8f }, { 0, 0, 1 }, { 0, 0, 1 } };
    ASSERT_EQ(import3D::exportSTL(&tri, import3D::STL_FORMAT_ASCII), 0);
    EXPECT_EQ(TempDir::read(dir.file("models/cube.stl")),
              "solid cube\n"
              "  facet normal 0.000000 0.000000 1.000000\n"
              "    outer loop\n"
              "      vertex 0.000000 0.000000 0.000000\n"
              "      vertex 1.000000 0.000000 0.000000\n"
              "      vertex 0.000000 1.000000 0.000000\n"
              "    endloop\n"
              "  endfacet\n"
              "endsolid cube");
}

TEST_F(formats3d_mesh_writers_stl, countsFollowTheNormalsAndRefusalsWriteNothing)
{
    SR3Dmesh mesh = soupCube("seven");
    // The facet count comes from the normals, not from the 36 vertices: 7 / 3 rounds down to 2
    // facets.
    mesh.norms.resize(7);
    ASSERT_EQ(import3D::exportSTLBinary(&mesh), 0);
    uint32_t count = 0;
    // The count follows the 80-byte header. The copy is taken in the machine's own byte order,
    // which has to be little-endian to match the file.
    std::memcpy(&count, TempDir::read(dir.file("models/seven.stl")).data() + 80, 4);
    EXPECT_EQ(count, 2u);
    mesh.norms.clear();
    ASSERT_EQ(import3D::exportSTL(&mesh, 0), 0);
    // Without normals the export still succeeds and leaves just the header and a count, with no
    // facets.
    EXPECT_EQ(TempDir::read(dir.file("models/seven.stl")).size(), 84u);

    EXPECT_EQ(import3D::exportSTL(&mesh, 2), 1);
    // The name becomes part of the path, so names with a slash and the empty name are refused with
    // 1. Written below models, "../escape" would end up beside that folder, where the last check
    // looks.
    for (const char* name : { "../escape", "a/b", "" }) {
        SR3Dmesh bad = soupCube(name);
        EXPECT_EQ(import3D::exportSTL(&bad, 0), 1) << name;
    }
    EXPECT_NE(access(dir.file("escape.stl").c_str(), F_OK), 0);
}

class formats3d_mesh_writers_ply : public InTempFolder {};

TEST_F(formats3d_mesh_writers_ply, writtenFilesReadBackInAssimpAndOurReader)
{
    ASSERT_TRUE(t3dtest::haveProgram("assimp"));
    SR3Dmesh cube = y3dtest::cubeMesh("cube");
    std::vector<std::vector<CIwFVec3>> readBack;
    // All three formats write to the same path, so each pass replaces the file before it and the
    // big-endian one is left for the size check after the loop.
    for (auto format : { PLYFileWriter::ASCII, PLYFileWriter::BINARY_LE, PLYFileWriter::BINARY_BE }) {
        SCOPED_TRACE(int(format));
        ASSERT_EQ(PLYFileWriter().writeToFile(&cube, format), 0);
        const std::string path = dir.file("models/cube.ply");
        const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(path);
        EXPECT_TRUE(info.loaded);
        EXPECT_EQ(info.triangles, 12);
        // A new pool for each pass keeps the mesh just read at index 0.
        SR3DmeshPool pool;
        PLYFileReader reader(path, 0);
        ASSERT_TRUE(reader.createModel(&pool).isGroup()) << reader.error();
        readBack.push_back(pool.meshList.at(0).verts);
    }
    // The vertices are compared exactly, so the cube's coordinates have to survive the decimal
    // text of the ASCII form as well as both byte orders.
    EXPECT_EQ(readBack[0], readBack[1]);
    EXPECT_EQ(readBack[1], readBack[2]);
    const std::string binary = TempDir::read(dir.file("models/cube.ply"));
    // The 12 is the length of "end_header" with its two line-end characters, so head ends where
    // the binary data begins.
    const std::string head = binary.substr(0, binary.find("end_header\r\n") + 12);
    EXPECT_NE(head.find("format binary_big_endian 1.0\r\n"), std::string::npos);
    EXPECT_NE(head.find("element vertex 8\r\n"), std::string::npos);
    EXPECT_NE(head.find("element face 12\r\n"), std::string::npos);
    // Eight vertices of three 4-byte floats take 96 bytes and twelve faces of 10 bytes take 120,
    // so 216 bytes follow the header.
    EXPECT_EQ(binary.size(), head.size() + 12 * 8 + 10 * 12);
}

TEST_F(formats3d_mesh_writers_ply, asciiLinesAndWideIndices)
{
    SR3Dmesh mesh("tri", 0, 0);
    mesh.verts = { { 1.5f, -2, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    mesh.indices = { 0, 1, 2, 0 };  // a trailing partial face is not written
    ASSERT_EQ(PLYFileWriter().writeToFile(&mesh, PLYFileWriter::ASCII), 0);
    const std::string text = TempDir::read(dir.file("models/tri.ply"));
    EXPECT_NE(text.find("end_header\r\n1.500000 -2.000000 0.000000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n3 0 1 2\r\n"), std::string::npos);
    EXPECT_NE(text.find("element face 1\r\n"), std::string::npos);

    // Indices beyond 16 bits are written whole, and the header says so.
    mesh.verts.resize(70001);
    mesh.indices = { 0, 1, 70000 };
    ASSERT_EQ(PLYFileWriter().writeToFile(&mesh, PLYFileWriter::BINARY_LE), 0);
    const std::string wide = TempDir::read(dir.file("models/tri.ply"));
    EXPECT_NE(wide.find("property list uint uint vertex_index\r\n"), std::string::npos);
    uint32_t last = 0;
    // The file's last four bytes are the third index of the single face.
    std::memcpy(&last, wide.data() + wide.size() - 4, 4);
    EXPECT_EQ(last, 70000u);

    // A format value outside the three known ones returns 0 and leaves an empty file in place of
    // the previous one.
    EXPECT_EQ(PLYFileWriter().writeToFile(&mesh, PLYFileWriter::PLYFormat(3)), 0);
    EXPECT_TRUE(TempDir::read(dir.file("models/tri.ply")).empty());
    SR3Dmesh escape = mesh;
    escape.name = "../tri";
    EXPECT_EQ(PLYFileWriter().writeToFile(&escape, PLYFileWriter::ASCII), 1);
    SR3Dmesh lines = mesh;
    // The writer takes triangles; a line list is refused with 1.
    lines.primType = IW_GX_LINE_LIST;
    EXPECT_EQ(PLYFileWriter().writeToFile(&lines, PLYFileWriter::ASCII), 1);
}

TEST(formats3d_mesh_writers_off, sceneSoupReadsBackInAssimp)
{
    ASSERT_TRUE(t3dtest::haveProgram("assimp"));
    TempDir dir;
    y3dtest::TestScene scene;
    scene.pool.appendMesh(y3dtest::cubeMesh("cube", 10.0f, { 1, 2, 3 }));
    scene.list.models.emplace_back(0u, &scene.pool);
    ASSERT_TRUE(OFFexport(dir.file("scene"), &scene, false));
    const std::string text = TempDir::read(dir.file("scene.off"));
    // The counts are vertices, faces and edges. Corners are not shared, so 12 triangles give 36
    // vertices, and the last face uses 33, 34 and 35.
    EXPECT_EQ(text.rfind("OFF\n36 12 0\n", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("\n3 33 34 35\n"), std::string::npos);
    const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(dir.file("scene.off"));
    EXPECT_TRUE(info.loaded);
    EXPECT_EQ(info.triangles, 12);
    // Z-up: the scene's y 2..12 is the file's z, its z 3..13 the file's -y.
    EXPECT_NEAR(info.min.z, 2.0f, 1e-4f);
    // The sign change swaps the ends of the range: the scene's smallest z, 3, becomes the file's
    // largest y, -3.
    EXPECT_NEAR(info.max.y, -3.0f, 1e-4f);

    // A path already ending in ".off" is used as it is; ".OFF" is not that ending.
    ASSERT_TRUE(OFFexport(dir.file("other.off"), &scene, false));
    EXPECT_FALSE(TempDir::read(dir.file("other.off")).empty());
    ASSERT_TRUE(OFFexport(dir.file("upper.OFF"), &scene, false));
    EXPECT_FALSE(TempDir::read(dir.file("upper.OFF.off")).empty());
}

TEST(formats3d_mesh_writers_off, emptySceneAndUnwritablePath)
{
    TempDir dir;
    y3dtest::TestScene scene;
    // A scene without models is still written, as a valid file with zero counts.
    ASSERT_TRUE(OFFexport(dir.file("empty"), &scene, false));
    EXPECT_EQ(TempDir::read(dir.file("empty.off")), "OFF\n0 0 0\n");
    // The folders on the path do not exist and are not created by the export, so it fails.
    EXPECT_FALSE(OFFexport(dir.file("missing/folder/x"), &scene, false));
}
