#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kDefault = 0xff445566;

// One import of OBJ text (written to a file, so libraries beside it are found).
struct Import {
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    int code = 0;  // the int thrown, 0 when none
    bool nothingRead = false;

    explicit Import(const std::string& text, bool oneMesh = false, const t3dtest::TempDir* dir = nullptr,
                    size_t poolMeshesBefore = 0)
    {
        pool.meshList.resize(poolMeshesBefore);
        t3dtest::TempDir own;
        const t3dtest::TempDir& folder = dir ? *dir : own;
        folder.write("model.obj", text);
        try {
            OBJimport(&pool, folder.path(), "model.obj", kDefault, oneMesh, box, snaps, errors, nullptr, nullptr);
        } catch (int thrown) {
            code = thrown;
        } catch (const OBJnothingRead& error) {
            EXPECT_STREQ(error.what(), "ObjFileError");
            nothingRead = true;
        }
    }

    const SR3Dmesh& mesh(size_t i) const { return pool.meshList.at(i); }
};

const char* kObjImportTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// A square pyramid: apex (0, 0, 2) over the base (±1, ±1, 0), six triangles.
const char* kPyramidFaces = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 2\n"
                            "f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\nf 1 3 2\nf 1 4 3\n";

void expectVec(const CIwFVec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

TEST(formats3d_obj_import, oneTriangleInSceneAxes)
{
    Import in(std::string(kObjImportTriangle) + "f 1 2 3\n");
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 1u);
    const SR3Dmesh& m = in.mesh(0);
    ASSERT_EQ(m.verts.size(), 3u);
    // The file's (x, y, z) lands at (x, z, -y).
    expectVec(m.verts[2], 0, 0, -1);
    for (const CIwFVec3& n : m.norms)
        expectVec(n, 0, 1, 0);
    EXPECT_EQ(m.indices, (std::vector<uint32_t> { 0, 1, 2 }));
    EXPECT_EQ(m.drawCount, 3u);
    EXPECT_EQ(m.idType, 0u);
    EXPECT_EQ(m.material.ambient, kDefault);
    EXPECT_EQ(m.material.diffuse, kDefault);
    EXPECT_TRUE(m.name.empty());
    expectVec(in.box.min, 0, 0, -1);
    expectVec(in.box.max, 1, 0, 0);
    EXPECT_GT(in.box.radius, 0.0f);
}

// The file's normals are turned to the scene's axes like its positions, each corner taking the
// normal its face names, a second object's faces included.
TEST(formats3d_obj_import, fileNormalsLandInSceneAxes)
{
    Import in(std::string(kObjImportTriangle)
              + "vn 0.25 -0.5 0.75\nvn -1 2 -3\nf 1//1 2//2 3//1\no second\nv 0 0 5\nf 2//-1 3//-2 4//2\n");
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 2u);
    const SR3Dmesh& first = in.mesh(0);
    const SR3Dmesh& second = in.mesh(1);
    ASSERT_EQ(first.norms.size(), 3u);
    ASSERT_EQ(second.norms.size(), 3u);
    expectVec(first.norms[0], 0.25f, 0.75f, 0.5f);
    expectVec(first.norms[1], -1, -3, -2);
    expectVec(first.norms[2], 0.25f, 0.75f, 0.5f);
    expectVec(second.norms[0], -1, -3, -2);
    expectVec(second.norms[1], 0.25f, 0.75f, 0.5f);
    expectVec(second.norms[2], -1, -3, -2);
    expectVec(second.verts[2], 0, 5, 0);
    EXPECT_EQ(second.indices, (std::vector<uint32_t> { 0, 1, 2 }));
    expectVec(in.box.min, 0, 0, -1);
    expectVec(in.box.max, 1, 5, 0);
}

TEST(formats3d_obj_import, faceFormsAndTheirFailureCodes)
{
    const std::string data = "v 1 2 3\nv 2 2 3\nv 1 3 3\nvt 0.25 0.25\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    struct Case {
        const char* face;
        int code;
        size_t uvs;
    };
    const Case cases[] = {
        { "f 1/1/1 2/2/1 3/3/1", 0, 3 },       { "f 1//1 2//1 3//1", 0, 0 },    { "f 1 2 3", 0, 0 },
        { "f 1/1 2/2 3/3", 0, 3 },             { "f 1/1/0 2/2/1 3/3/1", 100, 0 },
        { "f 1//1 2//1 3//4294967295", 101, 0 }, { "f 1 2 0", 102, 0 },        { "f 1 2 150001", 102, 0 },
        { "f 1/0 2/2 3/3", 103, 0 },           { "f 1 2", 102, 0 },
        // Tabs separate the keyword and the numbers like spaces.
        { "f\t1 2\t3", 0, 0 },                  { "f\t1/1/1\t2/2/1 3/3/1", 0, 3 },
        // Negative indices count back from the last entry read: -1 is the last.
        { "f -3 -2 -1", 0, 0 },                 { "f 1 -2 3", 0, 0 },            { "f -3/-3/-1 -2/-2/-1 -1/-1/-1", 0, 3 },
        { "f 1 2 -4", 102, 0 },                 { "f -3//-2 -2//1 -1//1", 101, 0 }, { "f 1/-4 2/2 3/3", 103, 0 },
        // An index past the vertices read so far names no vertex, whatever room the arrays have.
        { "f 1 2 4", 102, 0 },                  { "f 1//1 2//1 3//2", 101, 0 },  { "f 1/4 2/2 3/3", 103, 0 },
        // 2^64 + 1 and 2^64 + 2: beyond 64 bits an index is unreadable, not 1 or 2 wrapped round.
        { "f 18446744073709551617 18446744073709551618 3", 102, 0 },
        { "f -18446744073709551617 2 3", 102, 0 },
    };
    for (const Case& c : cases) {
        Import in(data + c.face + "\n");
        EXPECT_EQ(in.code, c.code) << c.face;
        if (c.code != 0)
            continue;
        ASSERT_EQ(in.pool.meshList.size(), 1u) << c.face;
        EXPECT_EQ(in.mesh(0).uvs.size(), c.uvs) << c.face;
        expectVec(in.mesh(0).verts[0], 1, 3, -2);
        if (c.uvs) {
            EXPECT_FLOAT_EQ(in.mesh(0).uvs[0].x, 0.25f);
            EXPECT_FLOAT_EQ(in.mesh(0).uvs[0].y, 0.75f);
        }
    }
}

TEST(formats3d_obj_import, laterFacesAreReadInTheFirstFacesLayout)
{
    // The second face uses slashes, but the object's form is "position only": its numbers are
    // read as the six corners 1, 1, 2, 2, 3, 3, a fan of four triangles starting (1, 1, 2).
    Import in(std::string(kObjImportTriangle) + "f 1 2 3\nf 1/1 2/2 3/3\n");
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.mesh(0).verts.size(), 15u);
    expectVec(in.mesh(0).verts[4], 0, 0, 0);
    expectVec(in.mesh(0).verts[5], 1, 0, 0);
}

TEST(formats3d_obj_import, polygonsAreFannedAroundTheirFirstCorner)
{
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\n";
    struct Case {
        const char* face;
        size_t triangles;
    };
    const Case cases[] = { { "f 1 2 3 4", 2 }, { "f 1 2 3 4 5", 3 }, { "f 1 2 3 ", 1 }, { "f 1 2 3\r", 1 },
                           { "f 1 2 3 # note", 1 } };
    for (const Case& c : cases) {
        Import in(square + c.face + "\n");
        ASSERT_EQ(in.code, 0) << c.face;
        ASSERT_EQ(in.mesh(0).verts.size(), 3 * c.triangles) << c.face;
    }
    Import quad(square + "f 1 2 3 4\n");
    // The second triangle is corners 1, 3 and 4.
    expectVec(quad.mesh(0).verts[3], 0, 0, 0);
    expectVec(quad.mesh(0).verts[4], 1, 0, -1);
    expectVec(quad.mesh(0).verts[5], 0, 0, -1);
}

TEST(formats3d_obj_import, forwardReferenceFailsTheFace)
{
    Import in("v 1 1 1\nv 2 2 2\nf 1 2 3\nv 5 5 5\n");
    EXPECT_EQ(in.code, 102);
    EXPECT_TRUE(in.pool.meshList.empty());
}

TEST(formats3d_obj_import, negativeIndicesFollowTheVerticesReadSoFar)
{
    // Each object repeats "f -3 -2 -1" and so takes the three vertices just before it.
    Import in(std::string(kObjImportTriangle) + "o a\nf -3 -2 -1\nv 5 0 0\nv 6 0 0\nv 5 1 0\no b\nf -3 -2 -1\n");
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 2u);
    expectVec(in.mesh(0).verts[0], 0, 0, 0);
    expectVec(in.mesh(1).verts[0], 5, 0, 0);
    expectVec(in.mesh(1).verts[2], 5, 0, -1);
}

TEST(formats3d_obj_import, fileWithoutFacesReportsThatNothingWasRead)
{
    std::string utf16 = "\xff\xfe";
    for (char c : std::string(kObjImportTriangle) + "f 1 2 3\n") {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string texts[] = { "", "# only a comment\n#defaultPosition\n", kObjImportTriangle,
                                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\np 3\n", utf16 };
    for (const std::string& text : texts) {
        Import in(text);
        EXPECT_TRUE(in.nothingRead) << text;
        EXPECT_TRUE(in.pool.meshList.empty()) << text;
        EXPECT_EQ(in.box.radius, 0.0f) << text;
    }
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    EXPECT_THROW(OBJimportText(&pool, "/nonexistent", "# nothing\n", kDefault, false, box, snaps, errors),
                 OBJnothingRead);
}

TEST(formats3d_obj_import, snapMarkerPyramidBecomesAConnector)
{
    // A mesh must already be in the pool for a marker to count.
    Import in(std::string("o body\n") + kObjImportTriangle + "f 1 2 3\no #snap-gp_'Arm'\n" +
              "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 2\n"
              "f 4 5 8\nf 5 6 8\nf 6 7 8\nf 7 4 8\nf 4 6 5\nf 4 7 6\n");
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 1u);
    EXPECT_EQ(in.mesh(0).name, "body");
    ASSERT_EQ(in.snaps.size(), 1u);
    const snapPoint& p = in.snaps[0];
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.groupName, "Arm");
    EXPECT_TRUE(p.flip);
    EXPECT_EQ(p.colour, kDefault);
    EXPECT_EQ(p.uniqueId.size(), 40u);
    // The apex (0, 0, 2) lies above the base centre: scene direction +y.
    expectVec(p.frame.origin, 0, 0, 0);
    expectVec(p.frame.direction, 0, 1, 0);
    // The marker does not grow the box.
    EXPECT_FLOAT_EQ(in.box.max.y, 0.0f);
}

TEST(formats3d_obj_import, markerWithoutPyramidSitsAtItsBoxCentre)
{
    Import in(std::string("o #weld\n") + kPyramidFaces + "f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\nf 1 3 2\nf 1 4 3\n",
              false, nullptr, 1);
    ASSERT_EQ(in.snaps.size(), 1u);
    EXPECT_EQ(in.snaps[0].kind, 2);
    EXPECT_FALSE(in.snaps[0].flip);
    expectVec(in.snaps[0].frame.origin, 0, 1, 0);
    expectVec(in.snaps[0].frame.direction, 0, 1, 0);
}

TEST(formats3d_obj_import, markerKinds)
{
    struct Case {
        const char* name;
        size_t meshes;
        int kind;  // -1: no snap point
        bool boxMarker;
        bool support;
    };
    const Case cases[] = {
        { "#upright", 1, 4, false, false }, { "#body", 1, 3, false, false }, { "#text1", 1, 3, true, false },
        { "#supp", 2, -1, false, true },    { "#sna", 2, -1, false, false }, { "#u", 2, -1, false, false },
    };
    for (const Case& c : cases) {
        Import in(std::string("o #") + "\n" + kObjImportTriangle + "f 1 2 3\no " + c.name + "\nf 1 2 3\n", false, nullptr, 1);
        // The first object ("#") is a plain mesh.
        EXPECT_EQ(in.pool.meshList.size(), c.meshes + 1) << c.name;
        ASSERT_EQ(in.snaps.size(), c.kind < 0 ? 0u : 1u) << c.name;
        if (c.kind >= 0) {
            EXPECT_EQ(in.snaps[0].kind, c.kind) << c.name;
            EXPECT_EQ(in.snaps[0].boxMarker, c.boxMarker) << c.name;
        } else {
            EXPECT_EQ(in.pool.meshList.back().support, c.support) << c.name;
        }
    }
}

TEST(formats3d_obj_import, markerWithEmptyPoolGivesNoConnector)
{
    Import in(std::string("o #snap\n") + kPyramidFaces);
    EXPECT_TRUE(in.pool.meshList.empty());
    EXPECT_TRUE(in.snaps.empty());
}

TEST(formats3d_obj_import, materialsNameAndSplitMeshes)
{
    t3dtest::TempDir dir;
    dir.write("colours.mtl", "newmtl Red\r\nKd 1 0 0\r\nnewmtl Blue Paint\r\nKd 0 0 1\r\n");
    Import in(std::string("mtllib colours.mtl\r\n") + kObjImportTriangle +
                  "o part\nusemtl Red\r\nf 1 2 3\nusemtl Blue Paint\r\nf 1 2 3\nusemtl Missing\nf 1 2 3\n",
              false, &dir);
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 3u);
    EXPECT_EQ(in.mesh(0).name, "Red_coloured");
    EXPECT_EQ(in.mesh(0).material.ambient, 0xff0000ffu);
    EXPECT_EQ(in.mesh(1).name, "Blue Paint_coloured");
    EXPECT_EQ(in.mesh(1).material.ambient, 0xffff0000u);
    // An unknown material leaves the default colour.
    EXPECT_EQ(in.mesh(2).material.ambient, kDefault);
}

// A file named without a folder, as a command line gives one started beside it: read from the
// working folder, its library and the materials in it found there too.
TEST(formats3d_obj_import, aBareFileNameIsReadFromTheWorkingFolder)
{
    t3dtest::TempDir dir;
    dir.write("colours.mtl", "newmtl Red\nKd 1 0 0\n");
    dir.write("box.obj", std::string("mtllib colours.mtl\n") + kObjImportTriangle + "usemtl Red\nf 1 2 3\n");
    // The working folder comes back however the read ends.
    struct InFolder {
        char previous[4096] = {};
        explicit InFolder(const std::string& folder)
        {
            EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
            EXPECT_EQ(chdir(folder.c_str()), 0);
        }
        ~InFolder() { EXPECT_EQ(chdir(previous), 0); }
    };
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    bool readToEnd = false;
    {
        InFolder beside(dir.path());
        OBJimport(&pool, "", "box.obj", kDefault, false, box, &readToEnd, snaps, errors, nullptr, nullptr);
    }
    EXPECT_TRUE(readToEnd);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(pool.meshList.size(), 1u);
    EXPECT_EQ(pool.meshList[0].verts.size(), 3u);
    EXPECT_EQ(pool.meshList[0].material.ambient, 0xff0000ffu);
}

TEST(formats3d_obj_import, oneMeshKeepsTheWholeFileTogether)
{
    Import in(std::string(kObjImportTriangle) + "vt 0 0\no a\nf 1 2 3\nusemtl X\nf 1 2 3\ng b\nf 1/1 2/1 3/1\n", true);
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 1u);
    EXPECT_EQ(in.mesh(0).verts.size(), 9u);
    EXPECT_EQ(in.mesh(0).name, "b");
    // Only the last object had texture coordinates; they stay aligned with their vertices.
    EXPECT_EQ(in.mesh(0).uvs.size(), 9u);
}

TEST(formats3d_obj_import, eachMeshHasTheBoxOfItsOwnVertices)
{
    // Meshes split by objects and materials, a marker between them and a polygon, read apart
    // and as one mesh: each stored box is the one its vertices give, radius included, and the
    // caller's box grows around them all.
    const std::string text = std::string("v 0.5 -3 2\nv 4.25 1 -1\nv -2 7.5 0.125\nv 9 -6 3\nv -8 2 -5\n") +
                             "o first\nf 1 2 3\nf 3 2 4\n" + "o #snap\nf 5 4 1\n" +
                             "o second\nusemtl A\nf 4 5 2 1\nusemtl B\nf 2 3 1\n";
    for (const bool oneMesh : { false, true }) {
        SCOPED_TRACE(oneMesh);
        Import in(text, oneMesh, nullptr, 1);
        ASSERT_EQ(in.code, 0);
        ASSERT_EQ(in.pool.meshList.size(), oneMesh ? 2u : 4u);
        bbox3d all;
        for (size_t i = 1; i < in.pool.meshList.size(); ++i) {
            bbox3d expected;
            expected.bboxFromVerts(in.mesh(i).verts);
            EXPECT_EQ(std::memcmp(&in.mesh(i).box, &expected, sizeof(bbox3d)), 0) << i;
            all.update(expected);
        }
        EXPECT_EQ(in.box.min, all.min);
        EXPECT_EQ(in.box.max, all.max);
    }
}

TEST(formats3d_obj_import, workedOutAndFileNormalsStayWithTheirFacesInOneMesh)
{
    // Runs of faces without normals, of several lengths (longer than the reader works out at
    // once among them), between faces with the file's own normal, all in one mesh.
    std::string text = std::string(kObjImportTriangle) + "v 0 0 1\nvn 0 0 -1\n";
    std::vector<CIwFVec3> expected;  // one normal per triangle, in scene axes
    for (int run : { 1, 63, 64, 65, 200 }) {
        text += "o computed\n";
        for (int k = 0; k < run; ++k) {
            // Alternately the triangle facing up (file z) and the one facing along file x.
            text += k % 2 == 0 ? "f 1 2 3\n" : "f 1 3 4\n";
            expected.push_back(k % 2 == 0 ? CIwFVec3 { 0, 1, 0 } : CIwFVec3 { 1, 0, 0 });
        }
        text += "o given\nf 1//1 2//1 3//1\n";
        expected.push_back({ 0, -1, 0 });
    }
    Import in(text, true);
    ASSERT_EQ(in.code, 0);
    ASSERT_EQ(in.pool.meshList.size(), 1u);
    const SR3Dmesh& mesh = in.mesh(0);
    ASSERT_EQ(mesh.norms.size(), 3 * expected.size());
    ASSERT_EQ(mesh.verts.size(), mesh.norms.size());
    for (size_t i = 0; i < mesh.norms.size(); ++i) {
        SCOPED_TRACE(i);
        expectVec(mesh.norms[i], expected[i / 3].x, expected[i / 3].y, expected[i / 3].z);
        if (HasFailure())
            return;
    }
}

TEST(formats3d_obj_import, ignoredLines)
{
    struct Case {
        const char* text;
        size_t meshes;
        size_t vertices;
    };
    const Case cases[] = {
        { "#defaultPosition\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1, 3 },
        // An indented line is ignored.
        { "v 0 0 0\nv 1 0 0\n v 0 1 0\nv 0 1 0\n f 1 2 3\nf 1 2 3\n", 1, 3 },
        // A one-character "g" line does not end the object.
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng\nf 1 2 3\n", 1, 6 },
        // No line end after the last face.
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3", 1, 3 },
        // Lines and points are not faces.
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\np 3\nf 1 2 3\n", 1, 3 },
    };
    for (const Case& c : cases) {
        Import in(c.text);
        EXPECT_EQ(in.code, 0) << c.text;
        ASSERT_EQ(in.pool.meshList.size(), c.meshes) << c.text;
        EXPECT_EQ(in.mesh(0).verts.size(), c.vertices) << c.text;
    }
}

TEST(formats3d_obj_import, failureKeepsWhatCameBefore)
{
    Import in(std::string(kObjImportTriangle) + "o a\nf 1 2 3\no b\nf 1 2 3\nf 1 2 9999999\n");
    EXPECT_EQ(in.code, 102);
    EXPECT_EQ(in.pool.meshList.size(), 1u);
}

TEST(formats3d_obj_import, unreadableFileChangesNothing)
{
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    bool complete = true;
    OBJimport(&pool, "/nonexistent", "none.obj", kDefault, false, box, &complete, snaps, errors, nullptr, nullptr);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(pool.meshList.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_FLOAT_EQ(box.min.x, 1e8f);
}

TEST(formats3d_obj_import, progressRisesToNearlyOne)
{
    t3dtest::TempDir dir;
    dir.write("p.obj", std::string(kObjImportTriangle) + "f 1 2 3\n");
    std::vector<float> fractions;
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    OBJimport(&pool, dir.path(), "p.obj", kDefault, false, box, snaps, errors,
              [](void* user, float f) { static_cast<std::vector<float>*>(user)->push_back(f); }, &fractions);
    ASSERT_EQ(fractions.size(), 4u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.back(), 0.8f);
    EXPECT_LE(fractions.back(), 1.0f);
}
