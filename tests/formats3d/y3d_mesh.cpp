/*
 * Checks how single meshes and pooled textures are written and read back. meshBytes writes one
 * mesh into a string and readMesh reads it again, while storedFlags looks into the bytes in
 * between to see which layout the writer chose. Other tests build blocks by hand, so that the
 * reader meets counts that do not match their data. The last ones use whole files or the PNG coder
 * directly, and there textures find their materials by file name.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "formats3d/y3d/Y3Dpacking.h"
#include "formats3d/y3d/Y3Dpng.h"
#include "graphics/CIwTexture.h"
#include "tests/formats3d/Y3dTestSupport.h"

using namespace y3dtest;

namespace {

std::string meshBytes(SR3Dmesh& mesh, uint64_t modelId = 0)
{
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    BinaryOutputStream out(stream);
    Y3Dfile().exportMesh(out, mesh, modelId);
    return stream.str();
}

SR3Dmesh readMesh(const std::string& bytes, Y3Dfile& file, uint64_t modelId = 0)
{
    std::istringstream stream(bytes);
    BinaryInputStream in(stream);
    SR3Dmesh mesh;
    file.importMesh(in, mesh, modelId);
    return mesh;
}

// The flags field of "MEHD": the last four bytes of its payload.
int32_t storedFlags(const std::string& bytes)
{
    // Before this size come a tag, a size and the tag of the inner block, four bytes each, hence
    // 12. The size counts its own four bytes, so the block ends at 12 + size: with a size of 40
    // the flags would lie at 48.
    const uint32_t mehdSize = *reinterpret_cast<const uint32_t*>(bytes.data() + 12);
    return *reinterpret_cast<const int32_t*>(bytes.data() + 12 + mehdSize - 4);
}

// Vertex i lies at x = i and index i points to it, so the largest index is count - 1 and a shifted
// index shows in a comparison.
SR3Dmesh meshWithIndexCount(size_t count)
{
    SR3Dmesh mesh("big", 0, 0xff808080);
    for (size_t i = 0; i < count; ++i)
        mesh.addVert(float(i), 0, 0);
    mesh.indices.resize(count);
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    mesh.drawCount = uint32_t(count);
    return mesh;
}

}  // namespace

TEST(formats3d_y3d_mesh, meshRoundTripsWithEveryArray)
{
    SR3Dmesh mesh = cubeMesh("Cube", 10.0f);
    mesh.idType = 13;
    mesh.modelId = 77;
    mesh.support = true;
    for (size_t i = 0; i < mesh.verts.size(); ++i) {
        mesh.addUV(float(i) / 8.0f, 0.5f);
        mesh.colours.push_back(0xff000000u | uint32_t(i));
    }
    const std::string bytes = meshBytes(mesh);
    // Compared as a whole, not masked: the six bits make 0x3f, and 0x40, which marks 32-bit
    // indices, must stay clear for this small mesh.
    EXPECT_EQ(storedFlags(bytes), 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20);

    Y3Dfile file;
    const SR3Dmesh back = readMesh(bytes, file);
    EXPECT_TRUE(file.errors.empty());
    EXPECT_EQ(back.name, "Cube");
    EXPECT_EQ(back.idType, 13u);
    EXPECT_EQ(back.modelId, 77u);
    EXPECT_TRUE(back.support);
    EXPECT_EQ(back.verts, mesh.verts);
    EXPECT_EQ(back.indices, mesh.indices);
    EXPECT_EQ(back.drawCount, 36u);
    EXPECT_EQ(back.colours, mesh.colours);
    ASSERT_EQ(back.norms.size(), mesh.norms.size());
    // Packing a normal loses precision, so the expected value is the original after the same
    // packing and unpacking.
    EXPECT_EQ(back.norms[0], y3d::unpackNormal(y3d::packNormal(mesh.norms[0])));
    ASSERT_EQ(back.uvs.size(), mesh.uvs.size());
    // Entry 4 was written with u = 4 / 8 = 0.5. The stored step is 1/4095 and 0.5 * 4095 = 2047.5
    // is cut down to 2047, so 0.5 itself does not come back.
    EXPECT_FLOAT_EQ(back.uvs[4].x, 2047.0f / 4095.0f);
    EXPECT_EQ(back.box.max, mesh.box.max);
}

TEST(formats3d_y3d_mesh, triangleMeshIsWrittenByteForByte)
{
    SR3Dmesh mesh("tri", 0, 0xff808080);
    mesh.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    mesh.indices = { 0, 1, 2 };
    mesh.drawCount = 3;
    mesh.box.min = { 0, 0, 0 };
    mesh.box.max = { 1, 1, 1 };
    EXPECT_EQ(meshBytes(mesh), triangleMesh("tri"));
}

// Id 5 written with argument 9 is stored as 9. Written without an argument it stays 5, and a 9
// given to the reader does not replace it. A stored 0 does give way to the reader's 9.
TEST(formats3d_y3d_mesh, modelIdArgumentReplacesOnWriteAndFillsZeroOnRead)
{
    SR3Dmesh mesh = cubeMesh("c");
    mesh.modelId = 5;
    Y3Dfile file;
    EXPECT_EQ(readMesh(meshBytes(mesh, 9), file).modelId, 9u);
    EXPECT_EQ(readMesh(meshBytes(mesh), file, 9).modelId, 5u);
    mesh.modelId = 0;
    EXPECT_EQ(readMesh(meshBytes(mesh), file, 9).modelId, 9u);
}

TEST(formats3d_y3d_mesh, indexWidthFollowsCountAndLargestIndex)
{
    struct Case {
        size_t count;
        bool wide;
    };
    // The counts lie on either side of the switch. The largest of 65535 sequential indices is
    // 65534, which would still fit 16 bits, so here the count alone asks for the wide form.
    for (const Case& c : { Case { 65534, false }, Case { 65535, true } }) {
        SR3Dmesh mesh = meshWithIndexCount(c.count);
        const std::string bytes = meshBytes(mesh);
        EXPECT_EQ((storedFlags(bytes) & 0x40) != 0, c.wide) << c.count;
        Y3Dfile file;
        EXPECT_EQ(readMesh(bytes, file).indices, mesh.indices) << c.count;
    }

    // Three indices, one of them above 65,535: stored as 32-bit so it survives.
    SR3Dmesh mesh = meshWithIndexCount(70000);
    // Cut to 16 bits, 69999 would come back as 69999 - 65536 = 4463 and point to another vertex.
    mesh.indices = { 0, 1, 69999 };
    mesh.drawCount = 3;
    const std::string bytes = meshBytes(mesh);
    EXPECT_NE(storedFlags(bytes) & 0x40, 0);
    Y3Dfile file;
    EXPECT_EQ(readMesh(bytes, file).indices, mesh.indices);
}

TEST(formats3d_y3d_mesh, missingIndexBlockGivesSequentialIndicesAndAnError)
{
    SR3Dmesh mesh("soup", 0, 0xff808080);
    for (int i = 0; i < 6; ++i)
        mesh.addVert(float(i), 0, 0);
    mesh.drawCount = 6;
    Y3Dfile file;
    const SR3Dmesh back = readMesh(meshBytes(mesh), file);
    EXPECT_EQ(back.indices, (std::vector<uint32_t> { 0, 1, 2, 3, 4, 5 }));
    ASSERT_EQ(file.errors.size(), 1u);
    EXPECT_EQ(file.errors[0].rfind("ERROR: Expected tag 'INDX' not found!", 0), 0u);
}

TEST(formats3d_y3d_mesh, textureCoordinateCountsAreCheckedAgainstTheBlock)
{
    struct Case {
        uint32_t count;
        size_t stored;  // pairs really present
        std::string error;
    };
    // An empty error text means the block must be read cleanly. The number in the message is a
    // quarter of the stored count: 0x40000000 / 4 = 268435456.
    const Case cases[] = {
        { 0, 0, "ERROR: UV coord size too big (0)" },
        { 2, 2, "" },
        { 0x40000000u, 2, "ERROR: UV coord size too big (268435456)" },  // 4n wraps to 0 in 32 bits
    };
    for (const Case& c : cases) {
        std::string pairs;
        for (size_t i = 0; i < c.stored; ++i)
            pairs += u32(y3d::packUV({ 0.5f, 0.25f }));
        // The index block is present with a count of 0, because leaving it out would add an error
        // of its own to the one under test.
        const std::string bytes = meshBlock("m", 0x01 | 0x04 | 0x08, 0,
                                            block("VERT", u32(2) + floats({ 0, 0, 0, 1, 1, 1 }))
                                                + block("INDX", u32(0)) + block("UVCO", u32(c.count) + pairs));
        Y3Dfile file;
        const SR3Dmesh back = readMesh(bytes, file);
        if (c.error.empty()) {
            EXPECT_TRUE(file.errors.empty());
            EXPECT_EQ(back.uvs.size(), c.stored);
        } else {
            ASSERT_EQ(file.errors.size(), 1u) << c.count;
            EXPECT_EQ(file.errors[0], c.error);
            EXPECT_TRUE(back.uvs.empty());
        }
    }
}

TEST(formats3d_y3d_mesh, scramblingLeavesPoolCountReadableAndRoundTrips)
{
    TestScene scene;
    addCubeModel(scene, "a");
    const std::string plain = saveToString(scene, 0);
    const std::string scrambled = saveToString(scene, 1);
    // Scrambling works in place: length and pool position stay the same, and the twelve bytes
    // compared below are the pool's tag, its size and the mesh count.
    ASSERT_EQ(plain.size(), scrambled.size());
    const size_t mpol = plain.find("MPOL");
    ASSERT_NE(mpol, std::string::npos);
    EXPECT_EQ(scrambled.find("MPOL"), mpol);
    // Everything up to and including the mesh count is the same, apart from the header flags
    // and the written time.
    EXPECT_EQ(plain.substr(mpol, 12), scrambled.substr(mpol, 12));
    EXPECT_EQ(scrambled.find("MESH"), std::string::npos);

    // The reader is not told which form it gets and has to find out from the bytes.
    for (const std::string* bytes : { &plain, &scrambled }) {
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        const ReadResult result = readFromString(*bytes, pool, list);
        EXPECT_TRUE(result.errors.empty());
        ASSERT_EQ(pool.meshList.size(), 1u);
        EXPECT_EQ(pool.meshList[0].verts, scene.pool.meshList[0].verts);
    }
}

TEST(formats3d_y3d_mesh, texturesTravelAsPngAndReachTheMaterialsThatNameThem)
{
    TestScene scene;
    const size_t m = addCubeModel(scene, "t");
    auto texture = std::make_shared<CIwTexture>();
    const unsigned char texels[2 * 2 * 4] = { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 6 };
    texture->CopyFromBuffer(2, 2, CIwImage::Format(), 4, texels, nullptr);
    scene.pool.textures.push_back(texture);
    scene.pool.materials.push_back(nullptr);
    scene.pool.textureFolders.push_back("/pics");
    scene.pool.textureFiles.push_back("wood.png");
    scene.list.models[m].material.textureIndex = 0;
    scene.list.models[m].material.textureName = "wood.png";
    const std::string bytes = saveToString(scene);
    EXPECT_NE(bytes.find("TPOL"), std::string::npos);
    EXPECT_NE(bytes.find("\x89PNG"), std::string::npos);

    SR3DmeshPool pool;
    // This mesh is in the pool before the file is read and names the texture without an index set
    // here, so reading must bind materials that were there earlier too.
    pool.meshList.push_back(cubeMesh("other"));
    pool.meshList[0].material.textureName = "wood.png";
    SR3DsceneModelGroup list;
    const ReadResult result = readFromString(bytes, pool, list);
    EXPECT_TRUE(result.errors.empty());
    ASSERT_EQ(pool.textures.size(), 1u);
    EXPECT_EQ(pool.textureFolders[0], "/pics");
    ASSERT_EQ(pool.textures[0]->GetWidth(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(pool.textures[0]->GetTexelData(), pool.textures[0]->GetTexelData() + 16),
              std::vector<uint8_t>(texels, texels + 16));
    EXPECT_EQ(pool.meshList[0].material.textureIndex, 0);
    ASSERT_EQ(list.models.size(), 1u);
    EXPECT_EQ(list.models[0].material.textureIndex, 0);
}

TEST(formats3d_y3d_mesh, textureWithoutImageUnsetsMaterialsOfThatFile)
{
    const std::string txtr = block("TXTR", padded("/f") + padded("gone.png") + padded(""));
    std::string bytes = fileBytes({}, {});
    // Insert a texture pool between the mesh pool and the models, and grow the file's size.
    const std::string tpol = block("TPOL", i32(1) + txtr);
    bytes.insert(bytes.find("SPOL"), tpol);
    // The size counts itself and what follows but not the four-byte tag in front, hence the total
    // less 4. It is taken after the insertion so that it includes the new pool.
    const std::string size = i32(int32_t(bytes.size() - 4));
    bytes.replace(4, 4, size);

    SR3DmeshPool pool;
    pool.meshList.push_back(cubeMesh("m"));
    pool.meshList[0].material.textureName = "gone.png";
    // A leftover index: a texture that arrives with a name but no image must turn it into -1.
    pool.meshList[0].material.textureIndex = 3;
    SR3DsceneModelGroup list;
    EXPECT_TRUE(readFromString(bytes, pool, list).errors.empty());
    EXPECT_EQ(pool.meshList[0].material.textureIndex, -1);
    EXPECT_TRUE(pool.textures.empty());
}

TEST(formats3d_y3d_mesh, pngDecoderRefusesHugeDeclaredImages)
{
    CIwTexture small;
    const unsigned char texels[3] = { 1, 2, 3 };
    small.CopyFromBuffer(1, 1, CIwImage::Format(), 3, texels, nullptr);
    std::string png = y3d::encodePng(small);
    ASSERT_GT(png.size(), 24u);
    CIwTexture decoded;
    // The unchanged bytes have to decode first, so that the later refusal comes from the eight
    // bytes changed.
    ASSERT_TRUE(y3d::decodePng(png, decoded));
    EXPECT_EQ(decoded.GetWidth(), 1u);

    // The same file claiming 60000 x 60000 pixels is refused before any decoding.
    png[16] = 0;
    png[17] = 0;
    png[18] = char(0xea);
    png[19] = 0x60;
    png[20] = 0;
    png[21] = 0;
    png[22] = char(0xea);
    png[23] = 0x60;
    CIwTexture refused;
    EXPECT_FALSE(y3d::decodePng(png, refused));
    EXPECT_FALSE(refused.HasTexels());
    EXPECT_FALSE(y3d::decodePng("not a png at all, just text", refused));
}
