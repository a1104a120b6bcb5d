#include <gtest/gtest.h>

#include "tests/formats3d/Y3dTestSupport.h"

using namespace y3dtest;

namespace {

bool anyErrorStartsWith(const std::vector<std::string>& errors, const std::string& prefix)
{
    for (const std::string& e : errors)
        if (e.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string indexedMesh(int32_t drawCount, const std::vector<uint16_t>& indices, uint32_t vertexCount = 3)
{
    std::string verts;
    for (uint32_t i = 0; i < vertexCount; ++i)
        verts += floats({ float(i), 0, 0 });
    std::string inds = u32(uint32_t(indices.size()));
    for (uint16_t i : indices)
        inds += u16(i);
    return meshBlock("bad", 0x05, drawCount, block("VERT", u32(vertexCount) + verts) + block("INDX", inds));
}

std::string nested(int depth)
{
    std::string model = meshModel(0);
    for (int i = 0; i < depth; ++i)
        model = groupModel({ model });
    return model;
}

}  // namespace

// Each damaged file gives an error list; what could be read stays, nothing unsafe reaches the
// pool or the model list. Run under the sanitizers, none of them may crash or over-allocate.
TEST(formats3d_y3d_corrupt, damagedFilesGiveErrorsAndOnlySafeContent)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;   // the start of an entry that must be present
        size_t meshes;       // pool meshes after reading
        size_t models;       // top-level models after reading
    };
    const std::string good = triangleMesh();
    const Case cases[] = {
        { "index beyond the vertices", fileBytes({ indexedMesh(3, { 0, 1, 3 }) }, {}),
          "ERROR: Mesh 'bad' dropped: an index is beyond the vertex count", 0, 0 },
        { "draw count beyond the indices", fileBytes({ indexedMesh(6, { 0, 1, 2 }) }, {}),
          "ERROR: Mesh 'bad' dropped: draw count exceeds the index count", 0, 0 },
        { "indices not in triples", fileBytes({ indexedMesh(3, { 0, 1, 2, 0 }) }, {}),
          "ERROR: Mesh 'bad' dropped: index count is not a multiple of three", 0, 0 },
        { "model naming a dropped mesh", fileBytes({ indexedMesh(3, { 0, 1, 5 }), good }, { meshModel(0), meshModel(1) }),
          "ERROR: Mesh model refers to the dropped mesh 0", 1, 1 },
        { "mesh reference past the file's meshes", fileBytes({ good }, { meshModel(1), meshModel(0) }),
          "ERROR: Mesh model reference 1 is outside the file's 1 meshes", 1, 1 },
        { "negative mesh reference", fileBytes({ good }, { meshModel(-1) }),
          "ERROR: Mesh model reference -1 is outside the file's 1 meshes", 1, 0 },
        { "normal count beyond its block",
          fileBytes({ meshBlock("n", 0x07, 3,
                                block("VERT", u32(3) + floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }))
                                    + block("NORM", u32(0x7fffffff) + u32(0) + u32(0) + u32(0))
                                    + block("INDX", u32(3) + u16(0) + u16(1) + u16(2))) },
                    {}),
          "ERROR: Mesh 'n' normal count 2147483647 exceeds its block", 1, 0 },
        { "vertex count beyond its block",
          fileBytes({ meshBlock("v", 0x05, 3, block("VERT", u32(0xffffffff) + floats({ 0, 0, 0 })) + block("INDX", u32(0))) },
                    {}),
          "ERROR: Mesh 'v' vertex count 4294967295 exceeds its block", 0, 0 },
        { "string length beyond its block",
          fileBytes({ block("MESH", block("MEHD", i32(0x7ffffff0) + "abcd")) }, {}),
          "ERROR: String length 2147483632 exceeds its block", 1, 0 },
        { "mesh count far beyond the meshes", "", "ERROR: Mesh pool count error (2147483647 meshes expected, but only found 1)", 1, 0 },
        { "groups nested too deep", fileBytes({ good }, { nested(70) }),
          "ERROR: SceneModel nesting deeper than 64 levels", 1, 1 },
        { "model count far beyond the models", fileBytes({ good }, { meshModel(0) }),
          "ERROR: SceneModelGroup '' has a count error (2147483647 objects expected, but only found 1)", 1, 1 },
        { "block with a negative size", fileBytes({ good }, { block("SMSH", "").replace(4, 4, i32(-8)) }),
          "ERROR: Block 'SMSH' has an invalid size (-8)", 1, 0 },
        { "model block of unknown tag", fileBytes({ good }, { block("SMXX", ""), meshModel(0) }),
          "ERROR: SceneModelGroup '' has a count error (2 objects expected, but only found 0)", 1, 1 },
        { "group header saying mesh", fileBytes({ good }, { block("SMGP", modelHeader(0, i32(0) + u32(0)) + block("SMGM", i32(0))) }),
          "ERROR: SceneModel type 0 does not match its block 'SMGP'", 1, 0 },
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        if (std::string(c.name) == "mesh count far beyond the meshes") {
            bytes = fileBytes({ good }, {});
            bytes.replace(bytes.find("MPOL") + 8, 4, i32(0x7fffffff));
        } else if (std::string(c.name) == "model count far beyond the models") {
            bytes.replace(bytes.find("SGSM") + 8, 4, i32(0x7fffffff));
        }
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        const ReadResult result = readFromString(bytes, pool, list);
        EXPECT_FALSE(result.errors.empty()) << c.name;
        EXPECT_TRUE(anyErrorStartsWith(result.errors, c.error)) << c.name << ": " << ::testing::PrintToString(result.errors);
        EXPECT_EQ(pool.meshList.size(), c.meshes) << c.name;
        EXPECT_EQ(list.models.size(), c.models) << c.name;
    }
}

TEST(formats3d_y3d_corrupt, everyTruncationOfASavedSceneReadsSafely)
{
    TestScene scene;
    addCubeModel(scene, "a");
    scene.list.models[0].snapPoints.resize(1);
    const std::string whole = saveToString(scene);
    for (size_t length = 0; length < whole.size(); ++length) {
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        const ReadResult result = readFromString(whole.substr(0, length), pool, list);
        for (const SR3Dmesh& mesh : pool.meshList)
            EXPECT_EQ(mesh.indices.size() % 3, 0u);
        // A model whose header is missing is the default model, which names no mesh.
        for (const SR3DsceneModel& model : list.models)
            EXPECT_LT(model.meshIndex, int32_t(pool.meshList.size()));
        // Only the very end (the optional resource block) may go missing unnoticed.
        if (length < whole.find("RSRC")) {
            EXPECT_FALSE(result.errors.empty()) << length;
        }
    }
}

TEST(formats3d_y3d_corrupt, everyFlippedByteOfASavedSceneReadsSafely)
{
    TestScene scene;
    addCubeModel(scene, "a");
    const std::string whole = saveToString(scene, 0);
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string bytes = whole;
        bytes[at] = char(bytes[at] ^ 0xff);
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        readFromString(bytes, pool, list);
        for (const SR3DsceneModel& model : list.models)
            EXPECT_LT(model.meshIndex, int32_t(pool.meshList.size())) << at;
    }
}
