/*
 * Covers 3MF in both directions: the model text and package that the writer makes from pool
 * meshes, and the meshes that the reader adds to a pool. Scene and file use different axes, so the
 * tests trace points through (x, y, z) to (x, -z, y) and back. Most reader tests build a small
 * model text with model() and pass it to readModel, skipping the archive; the package tests go
 * through real archives on disk. The refusals check that a failed read adds no mesh to the pool.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats3d/3mf/MFFileReader.h"
#include "formats3d/3mf/MFFileWriter.h"
#include "formats3d/archive/ZipArchive.h"
#include "model/SR3DmeshPool.h"
#include "tests/formats3d/AssimpInfo.h"
#include "tests/formats3d/Y3dTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using t3dtest::TempDir;

std::vector<char> bytesOf(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

struct MfPackageReadResult {
    bool ok = false;
    std::string error;
};

MfPackageReadResult readModel(SR3DmeshPool& pool, const std::string& text)
{
    MFFileReader reader(bytesOf(text), "test.model", &pool, nullptr, nullptr, nullptr);
    MfPackageReadResult r;
    r.ok = reader.createModels(0xff0000ff);
    // The error is copied out because the reader that holds it ends with this function.
    r.error = reader.error();
    return r;
}

// A right triangle in the file's z = 0 plane with legs of length 1, so scaling, turning or a
// mix-up with another object shows directly in its corner differences.
const char* const kTriangleObject =
    "<object id=\"1\" type=\"model\"><mesh><vertices>"
    "<vertex x=\"0\" y=\"0\" z=\"0\" /><vertex x=\"1\" y=\"0\" z=\"0\" /><vertex x=\"0\" y=\"1\" z=\"0\" />"
    "</vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\" /></triangles></mesh></object>";

std::string model(const std::string& resources, const std::string& build)
{
    return "<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources>" + resources + "</resources><build>" + build
        + "</build></model>";
}

void expectNear(const CIwFVec3& a, const CIwFVec3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(formats3d_mf_package_writer, modelTextIsValid3mfInFileAxes)
{
    SR3DmeshPool pool;
    SR3Dmesh mesh("m", 0, 0);
    // The first vertex has three different coordinates, so a swapped or wrongly signed axis cannot
    // go unnoticed: (1, 2, 3) must appear as (1, -3, 2).
    mesh.verts = { { 1, 2, 3 }, { 0, 0, 0 }, { 1, 0, 0 } };
    mesh.indices = { 0, 1, 2 };
    pool.appendMesh(mesh);
    pool.appendMesh(mesh);
    MFExport what;
    what.pool = &pool;
    what.meshIndices = { 0, 1 };
    // Placements change axes too: the move (5, 6, 7) is expected as the last three numbers, 5, -7
    // and 6.
    what.transforms = { CIwFMat::translation({ 5, 6, 7 }), CIwFMat() };
    const std::string text = MFFileWriter::modelText(what);
    EXPECT_NE(text.find("xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\""), std::string::npos);
    EXPECT_NE(text.find("<vertex x=\"1.000000\" y=\"-3.000000\" z=\"2.000000\" />"), std::string::npos);
    EXPECT_NE(text.find("transform=\"1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 "
                        "1.000000 5.000000 -7.000000 6.000000\""),
              std::string::npos);
    // Ids from 1: mesh objects 1 and 2, components objects 3 and 4 placed by the items.
    EXPECT_NE(text.find("<object id=\"1\" type=\"model\">"), std::string::npos);
    EXPECT_EQ(text.find("id=\"0\""), std::string::npos);
    EXPECT_NE(text.find("<component objectid=\"2\" />"), std::string::npos);
    EXPECT_NE(text.find("<item objectid=\"4\""), std::string::npos);
    EXPECT_EQ(text.find("pid="), std::string::npos);

    // The pool holds two meshes, so index 7 does not exist. The result is an empty text, not a
    // model with that mesh left out.
    what.meshIndices = { 7 };
    EXPECT_TRUE(MFFileWriter::modelText(what).empty());
}

TEST(formats3d_mf_package_writer, packageReadsBackAtTheRightPlacement)
{
    ASSERT_TRUE(t3dtest::haveProgram("assimp"));
    TempDir dir;
    SR3DmeshPool pool;
    pool.appendMesh(y3dtest::cubeMesh("a", 10.0f));
    pool.appendMesh(y3dtest::cubeMesh("b", 4.0f));
    MFExport what;
    what.pool = &pool;
    what.meshIndices = { 0, 1 };
    // The second cube turned about x and lifted: a rotated placement must survive the axes.
    CIwFMat turned = CIwFMat::rotationX(0.7f);
    turned.SetTrans({ 20, 5, -3 });
    what.transforms = { CIwFMat::translation({ 0, 0, 0 }), turned };
    // The path has no extension; the files read below show that the writer adds ".3mf".
    ASSERT_EQ(MFArchiveWriter().write(dir.file("pair"), &what), 0);

    const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(dir.file("pair.3mf"));
    EXPECT_TRUE(info.loaded);
    EXPECT_EQ(info.triangles, 24);

    SR3DmeshPool back;
    // Already in the pool before the read, so the new meshes have to be appended at 1 and 2
    // without replacing it.
    back.appendMesh(y3dtest::cubeMesh("existing"));
    std::string error;
    ASSERT_TRUE(read3MFPackage(dir.file("pair.3mf"), &back, 0xffffffff, error)) << error;
    ASSERT_EQ(back.meshList.size(), 3u);
    EXPECT_EQ(back.meshList[1].name, "1");
    EXPECT_EQ(back.meshList[2].name, "2");
    // Each corner where the scene placed it, up to the common centring shift.
    const SR3Dmesh& b = back.meshList[2];
    const SR3Dmesh& source = pool.meshList[1];
    // The reader moves what it loads, so the shift is measured at one corner of the second cube
    // and then expected at all its other corners. The first cube must show the same shift, which
    // proves that the distance between the two was kept.
    const CIwFVec3 shift = b.verts[0] - turned.TransformVec(source.verts[source.indices[0]]);
    for (size_t i = 0; i < b.verts.size(); ++i)
        expectNear(b.verts[i], turned.TransformVec(source.verts[source.indices[i]]) + shift);
    const SR3Dmesh& a = back.meshList[1];
    expectNear(a.verts[0], pool.meshList[0].verts[pool.meshList[0].indices[0]] + shift);
    // Centred on the bed.
    bbox3d all;
    all.update(a.box);
    all.update(b.box);
    EXPECT_NEAR(all.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(all.min.x + all.max.x, 0.0f, 1e-4f);
    EXPECT_NEAR(all.min.z + all.max.z, 0.0f, 1e-4f);
}

TEST(formats3d_mf_package_reader, readsTheIndependentSample)
{
    SR3DmeshPool pool;
    std::string error;
    // The sample comes from an installed assimp package, and the test fails where that file is
    // missing.
    ASSERT_TRUE(read3MFPackage("/usr/share/assimp/models/3MF/box.3mf", &pool, 0xffffffff, error)) << error;
    ASSERT_EQ(pool.meshList.size(), 1u);
    const SR3Dmesh& box = pool.meshList[0];
    // Twelve triangles with three corners each: the reader does not share vertices between
    // triangles.
    EXPECT_EQ(box.verts.size(), 36u);
    EXPECT_EQ(box.idType, uint32_t(SR3Dmesh::ID_3MF));
    // 10 wide (x), 30 high (the file's z), 20 deep (the file's y), standing on the bed.
    EXPECT_NEAR(box.box.max.x - box.box.min.x, 10.0f, 1e-4f);
    EXPECT_NEAR(box.box.max.y - box.box.min.y, 30.0f, 1e-4f);
    EXPECT_NEAR(box.box.max.z - box.box.min.z, 20.0f, 1e-4f);
    EXPECT_NEAR(box.box.min.y, 0.0f, 1e-4f);
}

TEST(formats3d_mf_package_reader, componentAndItemMatricesApplyInThatOrder)
{
    // Component: scale x by 2. Item: turn a quarter about the file's z, then move by (0, 0, 5).
    SR3DmeshPool pool;
    // A transform lists the images of the x, y and z axes and then the move. The two matrices are
    // chosen so that their order shows: turning before scaling would leave the first edge 1 long
    // instead of 2.
    const MfPackageReadResult r = readModel(pool, model(std::string(kTriangleObject)
        + "<object id=\"2\"><components><component objectid=\"1\" transform=\"2 0 0 0 1 0 0 0 1 0 0 0\" />"
          "</components></object>",
        "<item objectid=\"2\" transform=\"0 1 0 -1 0 0 0 0 1 0 0 5\" />"));
    ASSERT_TRUE(r.ok) << r.error;
    const SR3Dmesh& m = pool.meshList.at(0);
    // File (1, 0, 0) -> scaled (2, 0, 0) -> turned (0, 2, 0) -> scene (0, 0, -2); the item's move
    // along the file's z is the scene's y, taken away again by standing the mesh on the bed.
    expectNear(m.verts[1] - m.verts[0], { 0, 0, -2 });
    expectNear(m.verts[2] - m.verts[0], { -1, 0, 0 });
}

TEST(formats3d_mf_package_reader, firstObjectOfAnIdWins)
{
    SR3DmeshPool pool;
    const std::string second = "<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\" />"
                               "<vertex x=\"9\" y=\"0\" z=\"0\" /><vertex x=\"0\" y=\"9\" z=\"0\" /></vertices>"
                               "<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\" /></triangles></mesh></object>";
    // Both objects have id 1, but one triangle is 1 wide and the other 9, so the width of the
    // loaded mesh tells which of them the item referred to.
    MfPackageReadResult r = readModel(pool, model(std::string(kTriangleObject) + second, "<item objectid=\"1\" />"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(pool.meshList.at(0).box.max.x - pool.meshList.at(0).box.min.x, 1.0f, 1e-5f);
}

struct BadModel {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string text;
};

class formats3d_mf_package_reader_refuses : public ::testing::TestWithParam<BadModel> {};

TEST_P(formats3d_mf_package_reader_refuses, withThePoolUnchanged)
{
    SR3DmeshPool pool;
    pool.appendMesh(y3dtest::cubeMesh("existing"));
    const MfPackageReadResult r = readModel(pool, GetParam().text);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    // The size stays at the one mesh added beforehand, so a read that fails part way leaves no
    // half-loaded mesh behind.
    EXPECT_EQ(pool.meshList.size(), 1u);
}

// Each text breaks one rule: the XML itself, a required part or attribute, a number, an index, a
// reference to another object, the length of a transform, or the nesting depth.
INSTANTIATE_TEST_SUITE_P(Faults, formats3d_mf_package_reader_refuses,
    ::testing::Values(
        BadModel { "notXml", "<model><resources>" },
        BadModel { "noBuild", "<model><resources></resources></model>" },
        BadModel { "indexBeyondVertices",
                   model("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\" /></vertices><triangles>"
                         "<triangle v1=\"0\" v2=\"0\" v3=\"3\" /></triangles></mesh></object>",
                         "<item objectid=\"1\" />") },
        BadModel { "notANumber",
                   model("<object id=\"1\"><mesh><vertices><vertex x=\"zero\" y=\"0\" z=\"0\" /></vertices>"
                         "<triangles></triangles></mesh></object>",
                         "<item objectid=\"1\" />") },
        BadModel { "missingAttribute", model("<object><mesh><vertices /><triangles /></mesh></object>", "") },
        BadModel { "itemNamesNothing", model(kTriangleObject, "<item objectid=\"9\" />") },
        BadModel { "componentNamesNothing",
                   model("<object id=\"2\"><components><component objectid=\"8\" /></components></object>",
                         "<item objectid=\"2\" />") },
        BadModel { "shortTransform", model(kTriangleObject, "<item objectid=\"1\" transform=\"1 0 0\" />") },
        BadModel { "tooDeep", model("", "") + [] {
                       std::string s;
                       for (int i = 0; i < 5000; ++i)
                           s += "<a x='/>'>";
                       return s;
                   }() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(formats3d_mf_package_reader, packageFaultsFailCleanly)
{
    TempDir dir;
    std::string error;
    SR3DmeshPool pool;
    // A model part that inflates far beyond its share.
    const std::string big = dir.file("big.3mf");
    ASSERT_TRUE(ziparchive::writeArchive(big, { { "3D/3dmodel.model", std::string(size_t(8) << 20, ' ') } }, error));
    std::vector<char> part;
    // The part inflates to 8 MiB of spaces while the last argument allows 1 MiB. The call has to
    // fail and hand back no partial data.
    EXPECT_NE(MFArchiveReader().readArchive(big, part, error, uint64_t(1) << 20), 0);
    EXPECT_TRUE(part.empty());
    // A stored path climbing out of the folder names nothing on disk: the part is read in memory.
    const std::string climbing = dir.file("sub/climb.3mf");
    // Creates the sub folder, which has to exist before the archive can be written into it.
    dir.write("sub/.keep", "");
    ASSERT_TRUE(ziparchive::writeArchive(climbing, { { "../../3D/3dmodel.model", model(kTriangleObject, "<item objectid=\"1\" />") } }, error));
    // The leading "../../" does not stop the part from being recognised as the model, so the read
    // succeeds and adds one mesh.
    EXPECT_TRUE(read3MFPackage(climbing, &pool, 0, error)) << error;
    EXPECT_EQ(pool.meshList.size(), 1u);
    EXPECT_TRUE(TempDir::read(dir.file("3D/3dmodel.model")).empty());
    // No model part, and no archive at all.
    ASSERT_TRUE(ziparchive::writeArchive(dir.file("empty.3mf"), { { "readme.txt", "x" } }, error));
    EXPECT_FALSE(read3MFPackage(dir.file("empty.3mf"), &pool, 0, error));
    EXPECT_FALSE(read3MFPackage(dir.file("missing.3mf"), &pool, 0, error));
    // Still the one mesh from the climbing archive: the two failed reads added nothing.
    EXPECT_EQ(pool.meshList.size(), 1u);
}
