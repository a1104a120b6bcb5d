#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

// The float at `index` of the header payload of a block from meshModel or groupModel: 0-6 the
// box, 7-18 the matrix (16-18 its translation), 32-43 the print matrix.
std::string withHeaderFloat(std::string model, size_t index, float value)
{
    model.replace(16 + 4 * index, 4, f32(value));
    return model;
}

// A mesh model of mesh 0 with one connector whose origin x is `originX`.
std::string connectorModel(float originX)
{
    const std::string point = padded("p") + padded("") + padded("") + padded("")
        + floats({ originX, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0 }) + i32(1) + f32(0.5f) + i32(0)
        + floats({ 0, 0, 0, 0, 0, 0, 1, 1, 1 }) + u32(0xff0000ff) + identityMatrix() + i32(1);
    const std::string snaps = block("SNAP", i32(1) + block("SNPT", point));
    std::string model = block("SMSH", modelHeader(0, i32(0) + u32(0xff000000) + snaps));
    model.replace(16 + 4 * 45, 4, i32(0x20 | 0x100 | 0x4000));  // the header flags, with connectors
    return model;
}

// The triangle mesh with the x of its first vertex, or of its box minimum, set to `value`.
// The value in place of coordinate `at` of the nine.
std::string triangleWithVertex(float value, size_t at = 0)
{
    std::vector<float> corners { 0.5f, 0, 0, 1, 0, 0, 0, 1, 0 };
    corners[at] = value;
    std::string coordinates;
    for (float c : corners)
        coordinates += f32(c);
    return meshBlock("tri", 0x05, 3,
                     block("VERT", u32(3) + coordinates)
                         + block("INDX", u32(3) + u16(0) + u16(1) + u16(2)));
}
// A triangle drawn from the first three of 12,000 positions, with the z of position 11,000 set
// to `value`: the positions span several of the pieces the reader takes at a time, and the
// value lies in a later one.
std::string longTriangleWithVertex(float value)
{
    constexpr uint32_t kPositions = 12000;
    std::string coordinates;
    for (uint32_t i = 0; i < kPositions; ++i)
        coordinates += floats({ float(i % 2), float(i % 3 == 1), i == 11000 ? value : 0.0f });
    return meshBlock("tri", 0x05, 3,
                     block("VERT", u32(kPositions) + coordinates)
                         + block("INDX", u32(3) + u16(0) + u16(1) + u16(2)));
}

std::string triangleWithBox(float value)
{
    std::string mesh = triangleMesh();
    mesh.replace(16 + padded("tri").size() + 4, 4, f32(value));
    return mesh;
}

bool finite(const CIwFVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const bbox3d& b) { return finite(b.min) && finite(b.max) && std::isfinite(b.radius); }

bool allFinite(const SR3DmeshPool& pool, const SR3DsceneModelGroup& list)
{
    for (const SR3Dmesh& mesh : pool.meshList)
        for (const CIwFVec3& v : mesh.verts)
            if (!finite(v))
                return false;
    for (const SR3DsceneModel& model : list.models)
        if (!finite(model.box) || !finite(model.modelBox) || !finite(model.modelMatrix.t))
            return false;
    return finite(list.box);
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
        { "bounds overflowing through the matrix",
          fileBytes({ good }, { withHeaderFloat(withHeaderFloat(meshModel(0), 3, 3e38f), 7, 3e38f) }),
          "ERROR: SceneModel corrupt - a value is not a finite number", 1, 0 },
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
        EXPECT_TRUE(allFinite(pool, list)) << at;
    }
}

// NaN or an infinity where a model or mesh takes its place gives no position and spreads through
// the bounds of the scene: the model or mesh is dropped like any other corrupt record. The same
// file with an ordinary number must read cleanly, so only the value makes the difference.
TEST(formats3d_y3d_corrupt, nonFiniteValuesDropTheirModelOrMesh)
{
    const std::string modelError = "ERROR: SceneModel corrupt - a value is not a finite number";
    struct Site {
        const char* name;
        std::function<std::string(float)> file;
        std::string error;
        size_t meshes;  // pool meshes after reading a non-finite value
    };
    const std::string good = triangleMesh();
    auto inHeader = [&](size_t index) {
        return [=](float v) { return fileBytes({ good }, { withHeaderFloat(meshModel(0), index, v) }); };
    };
    const Site sites[] = {
        { "rotation element", inHeader(11), modelError, 1 },
        { "translation", inHeader(17), modelError, 1 },
        { "box value", inHeader(3), modelError, 1 },
        { "box z", inHeader(5), modelError, 1 },
        { "print matrix element", inHeader(32), modelError, 1 },
        { "group matrix element",
          [&](float v) { return fileBytes({ good }, { withHeaderFloat(groupModel({ meshModel(0) }), 7, v) }); },
          modelError, 1 },
        { "connector origin", [&](float v) { return fileBytes({ good }, { connectorModel(v) }); }, modelError, 1 },
        { "vertex", [](float v) { return fileBytes({ triangleWithVertex(v) }, { meshModel(0) }); },
          "ERROR: Mesh 'tri' dropped: a vertex is not a finite number", 0 },
        // Coordinates are tested two at a time: the second of a pair, and the last, odd one.
        { "second coordinate", [](float v) { return fileBytes({ triangleWithVertex(v, 1) }, { meshModel(0) }); },
          "ERROR: Mesh 'tri' dropped: a vertex is not a finite number", 0 },
        { "last coordinate", [](float v) { return fileBytes({ triangleWithVertex(v, 8) }, { meshModel(0) }); },
          "ERROR: Mesh 'tri' dropped: a vertex is not a finite number", 0 },
        { "vertex in a later piece", [](float v) { return fileBytes({ longTriangleWithVertex(v) }, { meshModel(0) }); },
          "ERROR: Mesh 'tri' dropped: a vertex is not a finite number", 0 },
        { "mesh box", [](float v) { return fileBytes({ triangleWithBox(v) }, { meshModel(0) }); },
          "ERROR: Mesh 'tri' dropped: its box is not a finite number", 0 },
    };
    for (const Site& site : sites) {
        {
            SR3DmeshPool pool;
            SR3DsceneModelGroup list;
            const ReadResult result = readFromString(site.file(0.5f), pool, list);
            EXPECT_TRUE(result.errors.empty()) << site.name << ": " << ::testing::PrintToString(result.errors);
            EXPECT_EQ(pool.meshList.size(), 1u) << site.name;
            EXPECT_EQ(list.models.size(), 1u) << site.name;
        }
        for (float value : { NAN, INFINITY, -INFINITY }) {
            SR3DmeshPool pool;
            SR3DsceneModelGroup list;
            const ReadResult result = readFromString(site.file(value), pool, list);
            EXPECT_TRUE(anyErrorStartsWith(result.errors, site.error))
                << site.name << " " << value << ": " << ::testing::PrintToString(result.errors);
            EXPECT_TRUE(anyErrorStartsWith(result.errors, "ERROR: SceneModelGroup '' has a count error (1 objects"))
                << site.name << " " << value;
            EXPECT_EQ(pool.meshList.size(), site.meshes) << site.name << " " << value;
            EXPECT_TRUE(list.models.empty()) << site.name << " " << value;
            EXPECT_TRUE(allFinite(pool, list)) << site.name << " " << value;
        }
    }
}
