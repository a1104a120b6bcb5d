/*
 * Builds binary and text STL data in memory, imports it and checks the result code, the mesh, its
 * box and its name. The helpers supply the bytes, and StlFileImport writes them to a temporary
 * directory and imports them in its constructor, so a test mostly just reads its fields. Expected
 * positions are in scene axes, where the file's (x, y, z) becomes (x, z, -y).
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "formats3d/stl/import3D.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kColour = 0xff2080c0;

// A binary STL: 80-byte head, declared count, then the given triangles (normal zero).
std::string stlImportBinaryStl(const std::string& head, uint32_t declared, const std::vector<std::vector<float>>& triangles)
{
    // The head must fill exactly 80 bytes, so a longer text is cut and a shorter one padded;
    // otherwise the count would not start at byte 80.
    std::string bytes = head.substr(0, 80);
    bytes.resize(80, '\0');
    // The count is written as given and not taken from the list, so a test can declare more or
    // fewer records than follow.
    bytes.append(reinterpret_cast<const char*>(&declared), 4);
    for (const auto& t : triangles) {
        // Twelve floats are 48 bytes, normal first, and the two bytes added below make a record of
        // 50. A file with one triangle is therefore 80 + 4 + 50 = 134 bytes.
        float record[12] = {};
        std::memcpy(record + 3, t.data(), 9 * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        bytes.append(2, '\0');
    }
    return bytes;
}

// Three corners in file axes, x, y, z each; the binary writer copies exactly nine floats, so every
// triangle passed to it needs that many.
const std::vector<float> kStlImportTriangle { 0, 0, 0, 1, 0, 0, 0, 1, 0 };

// The same triangle as kStlImportTriangle, so both forms can be checked by expectTriangle. One
// test cuts off the first line by its length of eight characters.
const char* kAsciiTriangle = "solid t\n"
                             "  facet normal 0 0 1\n"
                             "    outer loop\n"
                             "      vertex 0 0 0\n"
                             "      vertex 1 0 0\n"
                             "      vertex 0 1 0\n"
                             "    endloop\n"
                             "  endfacet\n"
                             "endsolid t\n";

// One import and all it left behind. The directory is a member, so the file stays in place while
// the constructor reads it.
struct StlFileImport {
    t3dtest::TempDir dir;
    SR3DmeshPool pool;
    bbox3d box;
    // Starts at a value that none of the tests expects as a result code.
    int result = -1;
    bool done = false;

    explicit StlFileImport(const std::string& bytes, const std::string& name = "part.stl")
    {
        const std::string path = dir.write(name, bytes);
        // The address of done goes in as the user pointer and comes back to the callback, which
        // sets it; done therefore tells whether the reader called its callback at all.
        result = import3D::importSTL(path.c_str(), &pool, kColour, box, nullptr, &done,
                                     [](void* user) { *static_cast<bool*>(user) = true; });
    }
};

// Checks the one triangle of the constants above, imported with kColour from a file with the
// default name part.stl, on which the expected mesh name depends.
void expectTriangle(const SR3Dmesh& m)
{
    ASSERT_EQ(m.verts.size(), 3u);
    // (0, 1, 0) in the file is (0, 0, -1) in the scene.
    EXPECT_EQ(m.verts[1], CIwFVec3(1, 0, 0));
    EXPECT_EQ(m.verts[2], CIwFVec3(0, 0, -1));
    // The binary files store a zero normal, so this one has to come from the corners: (1,0,0) x
    // (0,1,0) = (0,0,1) in the file, which is (0,1,0) in the scene.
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
    const std::string files[] = { kAsciiTriangle, stlImportBinaryStl("", 1, { kStlImportTriangle }),
                                  // A binary head that begins like the text form.
                                  stlImportBinaryStl("solid made by a CAD program", 1, { kStlImportTriangle }),
                                  // Extra bytes after the declared records are ignored.
                                  stlImportBinaryStl("", 1, { kStlImportTriangle, kStlImportTriangle }) };
    for (const std::string& bytes : files) {
        StlFileImport in(bytes);
        EXPECT_EQ(in.result, 0);
        EXPECT_TRUE(in.done);
        ASSERT_EQ(in.pool.meshList.size(), 1u);
        expectTriangle(in.pool.meshList[0]);
        EXPECT_EQ(in.box.min, CIwFVec3(0, 0, -1));
        EXPECT_EQ(in.box.max, CIwFVec3(1, 0, 0));
    }
}

TEST(formats3d_stl_import, truncatedBinaryKeepsTheCompleteRecordsFinished)
{
    // Ten records are declared but only seven are whole: 84 + 7 * 50 + 20 = 454 bytes, and (454 -
    // 84) / 50 gives 7 with 20 bytes left over.
    std::vector<std::vector<float>> seven(7, kStlImportTriangle);
    std::string bytes = stlImportBinaryStl("", 10, seven);
    bytes.append(20, '\x01');  // part of an eighth record
    StlFileImport in(bytes);
    // Code 4 does not mean that nothing was added: here the pool still gains a mesh with the seven
    // whole triangles, 21 corners, while the callback stays uncalled.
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

TEST(formats3d_stl_import, binaryBoxIsTheBoxOfItsCornersWhicheverBlockHoldsThem)
{
    // Large enough to be read in several blocks. The bounds of each block are gathered apart and
    // joined: the box must still be the one the corners give taken one by one, where the
    // extremes lie in later blocks, a not-a-number corner opens the file or a later block, and
    // a zero of either sign ties with the other.
    constexpr size_t kTriangles = 300000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, std::vector<float>>> placed;  // triangle, its nine floats
    };
    // In the first case the scene box must run from (-3, -2, -7) to (4, 6, 5): file z gives scene
    // y, and file y from -5 to 7 gives scene z from -7 to 5. Either placed triangle alone would
    // give a smaller box.
    const Case cases[] = {
        { "extremes in later blocks",
          { { 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
            { 150001, { -3, 0, 0, 0, 7, 0, 0, 0, -2 } },
            { 299999, { 0, -5, 0, 4, 0, 6, 0, 0, 0 } } } },
        { "not a number first",
          { { 0, { nan, 1, 2, 3, nan, 5, 6, 7, 8 } }, { 200000, { -9, -9, -9, 9, 9, 9, 0, 0, 0 } } } },
        { "not a number opening a later block",
          { { 0, { 1, 2, 3, 1, 2, 3, 1, 2, 3 } }, { 75000, { nan, nan, nan, 0, 0, 0, 0, 0, 0 } },
            { 150000, { nan, 4, nan, 0, 0, 0, 0, 0, 0 } }, { 225000, { nan, nan, -4, 0, 0, 0, 0, 0, 0 } } } },
        { "signed zeros", { { 0, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } }, { 100, { -0.0f, -0.0f, -0.0f, 0, 0, 0, 0, 0, 0 } },
                            { 299000, { 0, 0, 0, -0.0f, -0.0f, -0.0f, 0, 0, 0 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All other triangles have their corners at 0.5, inside the extremes placed by the cases,
        // so they never set the final bounds there.
        std::vector<std::vector<float>> triangles(kTriangles, std::vector<float>(9, 0.5f));
        for (const auto& [at, floats] : c.placed)
            triangles[at] = floats;
        StlFileImport in(stlImportBinaryStl("", uint32_t(kTriangles), triangles));
        ASSERT_EQ(in.result, 0);
        ASSERT_EQ(in.pool.meshList.size(), 1u);
        const SR3Dmesh& m = in.pool.meshList[0];
        ASSERT_EQ(m.verts.size(), 3 * kTriangles);
        // The corners taken one by one, each bound kept until a corner is strictly beyond it.
        CIwFVec3 low = m.verts[0], high = m.verts[0];
        for (const CIwFVec3& v : m.verts)
            for (int k = 0; k < 3; ++k) {
                // A comparison with a not-a-number is false. A bound that starts as one therefore
                // stays one, while one met later is passed over. Likewise -0 is not below +0, so
                // whichever zero came first is kept.
                if (v[k] < low[k])
                    low[k] = v[k];
                if (high[k] < v[k])
                    high[k] = v[k];
            }
        // Compared as bytes, since a float comparison would call -0 and +0 equal and a
        // not-a-number unequal to itself.
        EXPECT_EQ(std::memcmp(&m.box.min, &low, sizeof low), 0);
        EXPECT_EQ(std::memcmp(&m.box.max, &high, sizeof high), 0);
    }
}

TEST(formats3d_stl_import, failureCodes)
{
    struct Case {
        std::string bytes;
        int result;
        size_t meshes;
    };
    // Code 3 stands for input without any triangle: a lone first line, a declared count of zero
    // even though a record follows, or 83 bytes, one short of head and count. Code 4 stands for
    // damaged input. A binary file declaring one record but holding none still adds an empty mesh,
    // unlike the damaged text.
    const Case cases[] = {
        { "solid only a first line\n", 3, 0 },
        { stlImportBinaryStl("", 0, { kStlImportTriangle }), 3, 0 },
        { std::string(83, '\0'), 3, 0 },
        { stlImportBinaryStl("", 1, {}), 4, 1 },
        // A facet line but no vertex line: a damaged text, nothing added.
        { "solid t\n  facet normal 0 0 1\n    outer loop\n", 4, 0 },
    };
    for (const Case& c : cases) {
        StlFileImport in(c.bytes);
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
    // A path that cannot be opened has its own code, 1, and leaves the pool empty.
    EXPECT_EQ(import3D::importSTL("/nonexistent/x.stl", &pool, kColour, box, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(pool.meshList.empty());
}

// Text files are read by their keywords, whatever their layout; every layout here holds the
// triangles (0,0,0)(1,0,0)(0,1,0) and (5,0,0)(6,0,0)(5,1,0), or is damaged.
TEST(formats3d_stl_import, textLayouts)
{
    const std::string facet1 = "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
                               " endloop\nendfacet\n";
    const std::string facet2 = "facet normal 0 0 1\n outer loop\n  vertex 5 0 0\n  vertex 6 0 0\n  vertex 5 1 0\n"
                               " endloop\nendfacet\n";
    const auto withCrLf = [](std::string text) {
        // After the insertion the line feed sits at at + 1, so the search resumes at at + 2; from
        // at + 1 it would find the same line feed for ever.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        int result;  // 0: both triangles
    };
    // Layout, letter case and a missing endsolid do not matter, but the order of keywords does: a
    // facet after endsolid is accepted only behind a new solid line. A single bad facet rejects
    // the whole text, even after a good one.
    const Case cases[] = {
        { "one solid", "solid a\n" + facet1 + facet2 + "endsolid a\n", 0 },
        { "two solids", "solid a\n" + facet1 + "endsolid a\nsolid b\n" + facet2 + "endsolid b\n", 0 },
        { "blank lines", "solid a\n\n\n" + facet1 + "\n" + facet2 + "\nendsolid a\n\n", 0 },
        { "one-line facets",
          "solid a\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n"
          "facet normal 0 0 1 outer loop vertex 5 0 0 vertex 6 0 0 vertex 5 1 0 endloop endfacet\nendsolid a\n",
          0 },
        { "tabs", "solid\ta\n\tfacet\tnormal\t0\t0\t1\n\touter\tloop\n\t\tvertex\t0\t0\t0\n\t\tvertex 1\t0 0\n"
                  "\t\tvertex 0 1 0\n\tendloop\n\tendfacet\n" + facet2 + "endsolid\n", 0 },
        { "CR-LF", withCrLf("solid a\n" + facet1 + facet2 + "endsolid a\n"), 0 },
        { "capitals", "SOLID A\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\nENDLOOP\n"
                      "ENDFACET\n" + facet2 + "ENDSOLID A\n", 0 },
        { "no endsolid", "solid a\n" + facet1 + facet2, 0 },
        { "exponents and signs", "solid a\n" + facet1 +
              "facet normal 0 0 1 outer loop vertex 5e0 +0 -0 vertex 6.0 0 0 vertex 0.5E1 1 0 endloop endfacet\n"
              "endsolid a\n", 0 },
        { "a word for a number", "solid a\n" + facet1 + "facet normal 0 0 1 outer loop vertex 0 0 blah\n", 4 },
        { "a control byte in a number", "solid a\n" + facet1 + "facet normal 0 0 1 outer loop vertex 0 0\x01 0\n", 4 },
        { "two vertices", "solid a\n" + facet1 + "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 endloop\n", 4 },
        { "four vertices",
          "solid a\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 vertex 1 1 0 endloop\n", 4 },
        { "a facet cut short", "solid a\n" + facet1 + "facet normal 0 0 1\n outer loop\n", 4 },
        { "a normal missing", "solid a\nfacet normal 0 0\nouter loop\n", 4 },
        { "text after endsolid", "solid a\n" + facet1 + "endsolid a\nfacet normal 0 0 1\n", 4 },
        { "an unknown keyword", "solid a\n" + facet1 + "vertex 1 2 3\n", 4 },
        { "no facet", "solid a\nendsolid a\n", 3 },
    };
    for (const Case& c : cases) {
        StlFileImport in(c.text);
        EXPECT_EQ(in.result, c.result) << c.what;
        if (c.result != 0) {
            // A damaged text adds nothing.
            EXPECT_TRUE(in.pool.meshList.empty()) << c.what;
            continue;
        }
        // Two solids in one file still give one mesh, with their triangles in file order.
        ASSERT_EQ(in.pool.meshList.size(), 1u) << c.what;
        const SR3Dmesh& m = in.pool.meshList[0];
        ASSERT_EQ(m.verts.size(), 6u) << c.what;
        EXPECT_EQ(m.verts[1], CIwFVec3(1, 0, 0)) << c.what;
        EXPECT_EQ(m.verts[2], CIwFVec3(0, 0, -1)) << c.what;
        // Corners 3 to 5 belong to the second triangle. In the exponents case 5e0 and 0.5E1 must
        // both read as 5 for these to match.
        EXPECT_EQ(m.verts[4], CIwFVec3(6, 0, 0)) << c.what;
        EXPECT_EQ(m.verts[5], CIwFVec3(5, 0, -1)) << c.what;
        EXPECT_EQ(m.norms[5], CIwFVec3(0, 1, 0)) << c.what;
    }
}

// Binary first by its size, then text by its keywords: a binary head may read "solid", and a
// blank line after "solid" no longer turns text into binary garbage.
TEST(formats3d_stl_import, binaryOrTextDecidedBySizeThenKeywords)
{
    // A binary file whose head is a complete text solid of the right length.
    std::string head = "solid x\nendsolid x\n";
    // Padding with spaces keeps the head at 80 bytes, so the file is 134 bytes long, just what its
    // count of one asks for; size wins over the keywords.
    head.resize(80, ' ');
    StlFileImport binary(stlImportBinaryStl(head, 1, { kStlImportTriangle }));
    EXPECT_EQ(binary.result, 0);
    expectTriangle(binary.pool.meshList.at(0));

    // Dropping eight characters removes "solid t" and its line end, which are put back with a
    // blank line after them.
    StlFileImport text("solid t\n\n" + std::string(kAsciiTriangle).substr(8));
    EXPECT_EQ(text.result, 0);
    expectTriangle(text.pool.meshList.at(0));
}

TEST(formats3d_stl_import, meshNameComesFromTheFileName)
{
    StlFileImport in(kAsciiTriangle, "cube.stl");
    // The extension is dropped and a 0 is appended.
    EXPECT_EQ(in.pool.meshList.at(0).name, "cube0");
    SR3DmeshPool pool;
    bbox3d box;
    // Here the bytes are passed directly and no file is written; the name argument still supplies
    // the mesh name.
    import3D::importSTLBytes(kAsciiTriangle, "abc.stl", &pool, kColour, box);
    EXPECT_EQ(pool.meshList.at(0).name, "abc0");
}
