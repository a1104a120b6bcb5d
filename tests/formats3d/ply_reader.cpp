/*
 * Checks the PLY value types on their own, then the whole reader, on files built in memory, on bad
 * input and on sample models. The helpers write a header and matching data in a chosen encoding,
 * and readBytes passes those bytes through a reader into the caller's pool, returning the model
 * and the error text. Success shows as a model that is a group, with its meshes in the pool;
 * failure shows as a model that is not a group. Expected positions are in scene axes, with three
 * vertices of their own for each triangle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats3d/ply/PLYFileReader.h"
#include "model/SR3DmeshPool.h"
#include "tests/formats3d/AssimpInfo.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Ends in a slash because sample file names are appended to it directly.
const std::string kAssimpModels = "/usr/share/assimp/models/PLY/";

// The data that follows must match these declarations: three floats per vertex, then per face a
// one-byte count and four-byte indices. extraVertexProps has to consist of whole lines, each with
// its line end, because "element face" is joined straight on.
std::string header(const char* format, size_t vertices, size_t faces, const char* extraVertexProps = "")
{
    return std::string("ply\nformat ") + format + " 1.0\ncomment made by hand\nelement vertex " + std::to_string(vertices)
        + "\nproperty float x\nproperty float y\nproperty float z\n" + extraVertexProps + "element face "
        + std::to_string(faces) + "\nproperty list uchar int vertex_index\nend_header\n";
}

// Copies the value's bytes in host order and reverses them for big endian, so the little-endian
// output relies on a little-endian host.
template <typename T>
void put(std::string& out, T value, bool bigEndian)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
}

// One tetrahedron-ish body in each encoding: 4 vertices, a triangle and a quad.
const std::vector<CIwFVec3> kVerts { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.5f } };
const std::vector<std::vector<int>> kFaces { { 0, 1, 2 }, { 0, 1, 2, 3 } };

// Writes kVerts and kFaces in the named format. The ASCII form also puts CR-LF after each vertex
// and a comment line after each face, so reading it equal to the binary forms shows that both are
// tolerated. The binary body is packed: 4 vertices of 12 bytes, then faces of 1 + 3 * 4 = 13 and 1
// + 4 * 4 = 17 bytes.
std::string encode(const char* format)
{
    std::string out = header(format, kVerts.size(), kFaces.size());
    const bool ascii = std::strcmp(format, "ascii") == 0;
    const bool big = std::strcmp(format, "binary_big_endian") == 0;
    for (const CIwFVec3& v : kVerts) {
        if (ascii) {
            out += std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\r\n";
        } else {
            put(out, v.x, big);
            put(out, v.y, big);
            put(out, v.z, big);
        }
    }
    for (const auto& f : kFaces) {
        if (ascii) {
            out += std::to_string(f.size());
            for (int i : f)
                out += " " + std::to_string(i);
            out += "\ncomment between data lines\n";
        } else {
            // One byte for the count and four for each index, as the header's "list uchar int"
            // declares; another width would shift everything after it.
            put(out, uint8_t(f.size()), big);
            for (int i : f)
                put(out, int32_t(i), big);
        }
    }
    return out;
}

struct Read {
    SR3DsceneModel model;
    std::string error;
};

// The pool belongs to the caller, so a test can see what was added to it and what was there
// before. The error is fetched after createModel, which does the reading. Meshes take their name
// from the file name without folder and extension, plus a number from 0: the default gives
// "shape0".
Read readBytes(SR3DmeshPool& pool, const std::string& bytes, const std::string& name = "dir/shape.ply")
{
    PLYFileReader reader = PLYFileReader::fromBytes(bytes, name, 0xff00ff00);
    Read r;
    r.model = reader.createModel(&pool);
    r.error = reader.error();
    return r;
}

}  // namespace

TEST(formats3d_ply_reader_values, scalarsParseAndConvertLikeTheirTypes)
{
    PLYCHAR c;
    EXPECT_TRUE(c.dataPush_BackASCII("-5"));
    const char ff = char(0xff);
    // The same byte 0xff is -1 as a signed char and 255 as an unsigned one below.
    c.dataPush_BackBinary(&ff);
    EXPECT_EQ(c.convertData(), (std::vector<float> { -5.0f, -1.0f }));
    PLYUCHAR uc;
    uc.dataPush_BackASCII("255");
    uc.dataPush_BackBinary(&ff);
    EXPECT_EQ(uc.convertData(), (std::vector<float> { 255.0f, 255.0f }));
    PLYUSHORT us;
    // Too large for 16 bits, it wraps round: 70000 - 65536 = 4464.
    us.dataPush_BackASCII("70000");
    EXPECT_EQ(us.convertData(), std::vector<float> { 4464.0f });
    PLYINT i;
    // A carriage return left on the last number of a line is ignored, and a fraction is cut off:
    // "1.5" reads as 1.
    i.dataPush_BackASCII("3\r");
    i.dataPush_BackASCII("1.5");
    EXPECT_EQ(i.convertData(), (std::vector<float> { 3.0f, 1.0f }));
    EXPECT_FALSE(i.dataPush_BackASCII("x1"));
    PLYDOUBLE d;
    // Valid as a double but beyond the float range, so the conversion gives infinity.
    d.dataPush_BackASCII("1e300");
    EXPECT_TRUE(std::isinf(d.convertData()[0]));
    // Only lists have a count in front of their data; a scalar reports an empty prefix of size 0.
    EXPECT_TRUE(i.getConvertedPrefixData().empty());
    EXPECT_EQ(i.getPrefixSizeInBytes(), 0);
    EXPECT_EQ(PLYUINT().getTypeAsString(), "uint");
}

TEST(formats3d_ply_reader_values, listHoldsItsCountAndItems)
{
    PLYLIST list("uchar", "int");
    // The type size is that of one item, here a four-byte int; the count's size is reported
    // separately as the prefix.
    EXPECT_EQ(list.getTypeSizeInBytes(), 4);
    EXPECT_EQ(list.getPrefixSizeInBytes(), 1);
    EXPECT_EQ(list.getType(), 8u);
    const char three = 3;
    list.passDataToPrefix(&three);
    for (int32_t v : { 7, 8, 9 })
        list.dataPush_BackBinary(reinterpret_cast<const char*>(&v));
    EXPECT_EQ(list.getConvertedPrefixData(), std::vector<float> { 3.0f });
    EXPECT_EQ(list.convertData(), (std::vector<float> { 7, 8, 9 }));
    // getNewPDT gives a list of the same types without the data. The sized names uint8 and int32
    // are accepted as well.
    auto fresh = std::dynamic_pointer_cast<PLYLIST>(PLYLIST("uint8", "int32").getNewPDT());
    ASSERT_TRUE(fresh && fresh->usable());
    EXPECT_EQ(fresh->prefix->getType(), 1u);
    EXPECT_EQ(fresh->item->getType(), 4u);
    EXPECT_TRUE(fresh->convertData().empty());
    // An unknown type name does not stop construction, so usable() has to be asked before the list
    // is filled.
    EXPECT_FALSE(PLYLIST("uchar", "quad").usable());
}

TEST(formats3d_ply_reader, threeEncodingsOfOneMeshReadEqual)
{
    std::vector<std::vector<CIwFVec3>> results;
    for (const char* format : { "ascii", "binary_little_endian", "binary_big_endian" }) {
        SR3DmeshPool pool;
        const Read r = readBytes(pool, encode(format));
        ASSERT_TRUE(r.model.isGroup()) << format << ": " << r.error;
        ASSERT_EQ(pool.meshList.size(), 1u);
        const SR3Dmesh& m = pool.meshList[0];
        EXPECT_EQ(m.name, "shape0");
        EXPECT_EQ(m.idType, uint32_t(SR3Dmesh::ID_PLY));
        EXPECT_EQ(m.verts.size(), 9u);  // a triangle and a quad's two
        results.push_back(m.verts);
    }
    // Exact comparison works because 0, 0.5 and 1 survive both the decimal text and the float
    // bytes unchanged.
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[1], results[2]);
    // (x, y, z) becomes (-x, z, y); the quad a b c d gives (a, b, c) and (a, c, d).
    EXPECT_EQ(results[0][3], CIwFVec3(-0.0f, 0.0f, 0.0f));
    // Corners 0 to 2 are the triangle, 3 to 5 and 6 to 8 the quad's halves, so corner 8 is the
    // quad's d, (0, 1, 0.5) in the file.
    EXPECT_EQ(results[0][8], CIwFVec3(-0.0f, 0.5f, 1.0f));
}

TEST(formats3d_ply_reader, normalsAreFaceNormalsInSceneAxes)
{
    SR3DmeshPool pool;
    // The 9 9 9 normals are deliberately wrong: the result must come from the positions, whose
    // edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
    const std::string ply = header("ascii", 3, 1, "property float nx\nproperty float ny\nproperty float nz\n")
        + "1 2 3 9 9 9\n2 2 3 9 9 9\n1 3 3 9 9 9\n3 0 1 2\n";
    const Read r = readBytes(pool, ply);
    ASSERT_TRUE(r.model.isGroup()) << r.error;
    const SR3Dmesh& m = pool.meshList[0];
    EXPECT_EQ(m.verts[0], CIwFVec3(-1, 3, 2));
    // The file normal (0, 0, 1) of the triangle is (0, 1, 0) in the scene.
    EXPECT_EQ(m.norms[0], CIwFVec3(-0.0f, 1.0f, 0.0f));
    // The change of axes negates one and swaps two, which is a rotation, so the corner order stays
    // as in the file.
    EXPECT_EQ(m.indices, (std::vector<uint32_t> { 0, 1, 2 }));
}

TEST(formats3d_ply_reader, manyTrianglesSplitIntoMeshesOfAtMost65535Vertices)
{
    // 21845 triangles fill a mesh exactly, 3 * 21845 = 65535, and the one left over must open a
    // second mesh with 3 vertices.
    const size_t triangles = 21846;
    std::string ply = header("binary_little_endian", 3, triangles);
    for (float v : { 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f })
        put(ply, v, false);
    for (size_t t = 0; t < triangles; ++t) {
        put(ply, uint8_t(3), false);
        for (int32_t i : { 0, 1, 2 })
            put(ply, i, false);
    }
    SR3DmeshPool pool;
    const Read r = readBytes(pool, ply, "/some/where/bunny.ply");
    ASSERT_TRUE(r.model.isGroup()) << r.error;
    ASSERT_EQ(pool.meshList.size(), 2u);
    EXPECT_EQ(r.model.children.size(), 2u);
    EXPECT_EQ(pool.meshList[0].name, "bunny0");
    EXPECT_EQ(pool.meshList[0].verts.size(), 65535u);
    EXPECT_EQ(pool.meshList[1].name, "bunny1");
    EXPECT_EQ(pool.meshList[1].verts.size(), 3u);
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BadCase {
    const char* name;
    std::string bytes;
};

class formats3d_ply_reader_refuses : public ::testing::TestWithParam<BadCase> {};

// The mesh already in the pool must remain the only one: a refused file leaves no partial meshes
// behind, even when the fault lies in its last face.
TEST_P(formats3d_ply_reader_refuses, withNothingAdded)
{
    SR3DmeshPool pool;
    pool.appendMesh(SR3Dmesh("existing", 0, 0));
    const Read r = readBytes(pool, GetParam().bytes);
    EXPECT_FALSE(r.model.isGroup());
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(pool.meshList.size(), 1u);
}

// The binary cases promise more than they hold. truncatedBinary needs 3 * 12 = 36 vertex bytes and
// has 20; hugeCount claims 4000000000 vertices with 64 bytes behind them; listCountBeyondData has
// its one vertex, then a count of 255 with no indices after it.
INSTANTIATE_TEST_SUITE_P(Faults, formats3d_ply_reader_refuses,
    ::testing::Values(
        BadCase { "notPly", "solid x\n" },
        BadCase { "unknownFormat", "ply\nformat binary_middle_endian 1.0\nend_header\n" },
        BadCase { "noEndHeader", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n" },
        BadCase { "indexBeyondVertices", header("ascii", 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n" },
        BadCase { "negativeIndex", header("ascii", 3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n" },
        BadCase { "noFaces", header("ascii", 3, 0) + "0 0 0\n1 0 0\n0 1 0\n" },
        BadCase { "shortDataLine", header("ascii", 3, 1) + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n" },
        BadCase { "notANumber", header("ascii", 3, 1) + "0 0 0\n1 zero 0\n0 1 0\n3 0 1 2\n" },
        BadCase { "truncatedBinary", header("binary_little_endian", 3, 1) + std::string(20, '\0') },
        BadCase { "hugeCount", header("binary_little_endian", 4000000000u, 1) + std::string(64, '\0') },
        BadCase { "listCountBeyondData", header("binary_little_endian", 1, 1) + std::string(12, '\0') + "\xff" },
        BadCase { "unknownPropertyType", "ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n1\n" },
        BadCase { "twoPropertyVertex", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                       "element face 1\nproperty list uchar int vertex_index\nend_header\n"
                                       "0 0\n1 0\n0 1\n3 0 1 2\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(formats3d_ply_reader, unreadableFileGivesADefaultModel)
{
    SR3DmeshPool pool;
    // A file that cannot be opened does not throw from the constructor or from createModel.
    PLYFileReader reader("/nonexistent/file.ply", 0);
    EXPECT_FALSE(reader.createModel(&pool).isGroup());
    EXPECT_TRUE(pool.meshList.empty());
}

TEST(formats3d_ply_reader, readsTheIndependentSamplesLikeAssimp)
{
    // Needs the assimp program and its sample models installed; without the program the test fails
    // instead of being skipped.
    ASSERT_TRUE(t3dtest::haveProgram("assimp"));
    for (const char* sample : { "cube.ply", "cube_binary.ply", "Wuson.ply", "cube_uv.ply", "float-color.ply" }) {
        SCOPED_TRACE(sample);
        const std::string path = kAssimpModels + sample;
        const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(path);
        ASSERT_TRUE(info.loaded);
        SR3DmeshPool pool;
        PLYFileReader reader(path, 0xffffffff);
        const SR3DsceneModel model = reader.createModel(&pool);
        ASSERT_TRUE(model.isGroup()) << reader.error();
        // Summed over the pool because a large sample may be split into several meshes; corners
        // are not shared, so three vertices make one triangle.
        size_t triangles = 0;
        for (const SR3Dmesh& m : pool.meshList)
            triangles += m.verts.size() / 3;
        EXPECT_EQ(long(triangles), info.triangles);
    }
    // A point cloud has no faces to read.
    SR3DmeshPool pool;
    PLYFileReader points(kAssimpModels + "points.ply", 0);
    EXPECT_FALSE(points.createModel(&pool).isGroup());
}
