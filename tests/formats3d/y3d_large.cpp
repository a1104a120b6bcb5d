#include <gtest/gtest.h>

#include <istream>
#include <limits>

#include "formats3d/reading/MemoryStreamBuffer.h"
#include "formats3d/y3d/Y3Dpacking.h"
#include "model/MeshValidation.h"
#include "tests/formats3d/Y3dTestSupport.h"
#include "tests/support/TempDir.h"

using namespace y3dtest;

// Meshes large enough that their arrays are read in many pieces, through every way in: a file
// (mapped) and bytes in memory, whose arrays are read side by side once the walk has passed them,
// and any other stream, which reads them one after another as it meets them.
namespace {

constexpr uint32_t kLargeVerts = 150'000;  // 450,000 indices, stored in 32 bits

SR3Dmesh largeMesh()
{
    SR3Dmesh mesh("large", 13, 0xff808080);
    for (uint32_t i = 0; i < kLargeVerts; ++i) {
        mesh.addVert(float(i % 389) * 0.25f, float(i % 97) * 0.5f, float(i / 389) * 0.125f);
        mesh.addNorm(float(i % 3) - 1.0f, 0.5f, float(i % 5) * 0.25f - 0.5f);
        mesh.addUV(float(i % 13) / 13.0f, float(i % 11) / 11.0f);
        // Colours are words far above any vertex number, read right after the indices.
        mesh.colours.push_back(0xff000000u | i);
    }
    for (uint32_t i = 0; i < kLargeVerts; ++i)
        mesh.indices.insert(mesh.indices.end(), { i, (i + 1) % kLargeVerts, (i + 389) % kLargeVerts });
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

TestScene sceneOf(SR3Dmesh mesh)
{
    TestScene scene;
    scene.pool.meshList.push_back(std::move(mesh));
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_MESH;
    model.meshIndex = 0;
    model.modelBox = scene.pool.meshList[0].box;
    scene.list.models.push_back(model);
    return scene;
}

enum class Way { File, Memory, Stream };
constexpr Way kWays[] = { Way::File, Way::Memory, Way::Stream };

const char* wayName(Way way)
{
    return way == Way::File ? " file" : way == Way::Memory ? " memory" : " stream";
}

bool hasErrorStarting(const std::vector<std::string>& errors, const std::string& prefix)
{
    for (const std::string& error : errors)
        if (error.rfind(prefix, 0) == 0)
            return true;
    return false;
}

ReadResult readLarge(const std::string& bytes, Way way, SR3DmeshPool& pool, SR3DsceneModelGroup& list)
{
    Y3Dfile file;
    ReadResult result;
    if (way == Way::Stream) {
        std::istringstream stream(bytes, std::ios::in | std::ios::binary);
        file.importStream(stream, &pool, list, result.ini, 0);
    } else if (way == Way::Memory) {
        MemoryStreamBuffer memory(bytes);
        std::istream stream(&memory);
        file.importStream(stream, &pool, list, result.ini, 0);
    } else {
        t3dtest::TempDir folder;
        file.Y3Dimport(folder.write("large.y3d", bytes), &pool, list, result.ini, 0);
    }
    result.errors = file.errors;
    // The first line names the file read.
    result.log.assign(file.log.begin() + (file.log.empty() ? 0 : 1), file.log.end());
    return result;
}

// The one mesh a read without errors gave, its positions and indices compared with the original's;
// null (with the failure recorded) when the read gave no single mesh.
const SR3Dmesh* readBackMesh(const ReadResult& result, const SR3DmeshPool& pool, const SR3Dmesh& original,
                             const std::string& what)
{
    EXPECT_TRUE(result.errors.empty()) << what << ": " << ::testing::PrintToString(result.errors);
    EXPECT_EQ(pool.meshList.size(), 1u) << what;
    if (pool.meshList.size() != 1)
        return nullptr;
    const SR3Dmesh& back = pool.meshList[0];
    EXPECT_TRUE(back.verts == original.verts) << what;
    EXPECT_TRUE(back.indices == original.indices) << what;
    return &back;
}

}  // namespace

TEST(formats3d_y3d_large, largeMeshReadsBackExactlyEveryWay)
{
    const SR3Dmesh original = largeMesh();
    for (const unsigned char scramble : { 0, 1 }) {
        TestScene scene = sceneOf(original);
        const std::string bytes = saveToString(scene, scramble);
        std::vector<std::string> streamLog;
        for (const Way way : { Way::Stream, Way::File, Way::Memory }) {
            const std::string what = "scramble " + std::to_string(scramble) + wayName(way);
            SR3DmeshPool pool;
            SR3DsceneModelGroup list;
            const ReadResult result = readLarge(bytes, way, pool, list);
            const SR3Dmesh* read = readBackMesh(result, pool, original, what);
            ASSERT_NE(read, nullptr) << what;
            const SR3Dmesh& back = *read;
            EXPECT_TRUE(back.colours == original.colours) << what;
            ASSERT_EQ(back.norms.size(), original.norms.size()) << what;
            ASSERT_EQ(back.uvs.size(), original.uvs.size()) << what;
            for (size_t i = 0; i < original.norms.size(); i += 997) {
                EXPECT_EQ(back.norms[i], y3d::unpackNormal(y3d::packNormal(original.norms[i]))) << what << " " << i;
                EXPECT_EQ(y3d::packUV(back.uvs[i]), y3d::packUV(original.uvs[i])) << what << " " << i;
            }
            ASSERT_EQ(list.models.size(), 1u) << what;
            EXPECT_EQ(list.models[0].meshIndex, 0) << what;
            // Arrays read after the walk leave the same account of the file as arrays read on it.
            if (way == Way::Stream)
                streamLog = result.log;
            else
                EXPECT_EQ(result.log, streamLog) << what;
        }
    }
}

// Arrays whose sizes fall just around the pieces they are copied in (32 KiB), around the pieces a
// file reads straight into its arrays (256 KiB) and around the size from which they are read where
// their bytes lie (64 KiB) read back exactly, however the file is read: no value of a last, partial
// piece is lost or left over.
TEST(formats3d_y3d_large, arraysOfSizesAroundTheirPiecesReadBackExactly)
{
    struct Case {
        uint32_t verts;    // 12 bytes of position and 4 of packed normal each
        uint32_t indices;  // 4 bytes each
    };
    const Case cases[] = {
        { 5461, 16383 },   // positions 65,532 bytes, indices 65,532: both just under, read on the walk
        { 5462, 16386 },   // positions 65,544, indices 65,544: just over, two pieces and two values
        { 8192, 24576 },   // indices exactly three pieces; normals 32,768 bytes, one whole piece
        { 8193, 24573 },   // three indices short of three pieces, normals one past a piece
        { 21845, 196608 },  // positions one piece of a file exactly, indices three pieces exactly
        { 21846, 65538 },  // positions 262,152 bytes, eight pieces and a bit; indices the same
        { 43691, 131073 },  // two pieces of a file and one value each
        // From 2 MiB an array is given a block on large pages of its own, larger than asked.
        { 174762, 524286 },  // positions 2,097,144 bytes and indices 2,097,144: just under 2 MiB
        { 174763, 524289 },  // positions 2,097,156 bytes and indices 2,097,156: just over
    };
    for (const Case& c : cases) {
        SR3Dmesh original("odd", 13, 0xff808080);
        for (uint32_t i = 0; i < c.verts; ++i) {
            original.addVert(float(i % 61) * 0.5f, float(i % 17) * 0.25f, float(i / 61) * 0.125f);
            original.addNorm(0.0f, float(i % 2) * 2.0f - 1.0f, 0.0f);
        }
        for (uint32_t i = 0; i < c.indices; ++i)
            original.indices.push_back((i * 7919u) % c.verts);
        original.drawCount = c.indices;
        original.box.bboxFromVerts(original.verts);
        for (const unsigned char scramble : { 0, 1 }) {
            TestScene scene = sceneOf(original);
            const std::string bytes = saveToString(scene, scramble);
            for (const Way way : kWays) {
                const std::string what = std::to_string(c.verts) + " corners, " + std::to_string(c.indices)
                    + " indices, scramble " + std::to_string(scramble) + wayName(way);
                SR3DmeshPool pool;
                SR3DsceneModelGroup list;
                const ReadResult result = readLarge(bytes, way, pool, list);
                const SR3Dmesh* read = readBackMesh(result, pool, original, what);
                ASSERT_NE(read, nullptr) << what;
                const SR3Dmesh& back = *read;
                ASSERT_EQ(back.norms.size(), original.norms.size()) << what;
                for (size_t i = 0; i < back.norms.size(); ++i)
                    ASSERT_EQ(back.norms[i], y3d::unpackNormal(y3d::packNormal(original.norms[i]))) << what << " " << i;
            }
        }
    }
}

// A single bad index or position anywhere in a list of many pieces drops the mesh, however the
// file is read.
TEST(formats3d_y3d_large, aBadValueInAnyPieceDropsTheMesh)
{
    struct Case {
        const char* what;
        void (*spoil)(SR3Dmesh&);
        const char* error;
    };
    const Case cases[] = {
        { "first index", [](SR3Dmesh& m) { m.indices.front() = kLargeVerts; }, "an index is beyond the vertex count" },
        { "middle index", [](SR3Dmesh& m) { m.indices[m.indices.size() / 2 + 7] = 0xffffffffu; },
          "an index is beyond the vertex count" },
        { "last index", [](SR3Dmesh& m) { m.indices.back() = kLargeVerts; }, "an index is beyond the vertex count" },
        // The last value of the first 24 KiB and the first of the next: a scrambled array is
        // descrambled and checked that much at a time.
        { "index 6143", [](SR3Dmesh& m) { m.indices[6143] = kLargeVerts; }, "an index is beyond the vertex count" },
        { "index 6144", [](SR3Dmesh& m) { m.indices[6144] = kLargeVerts; }, "an index is beyond the vertex count" },
        { "position 2047", [](SR3Dmesh& m) { m.verts[2047].x = std::numeric_limits<float>::infinity(); },
          "a vertex is not a finite number" },
        { "middle position",
          [](SR3Dmesh& m) { m.verts[kLargeVerts / 2 + 3].y = std::numeric_limits<float>::infinity(); },
          "a vertex is not a finite number" },
        { "last position", [](SR3Dmesh& m) { m.verts.back().z = std::numeric_limits<float>::quiet_NaN(); },
          "a vertex is not a finite number" },
    };
    for (const Case& c : cases) {
        SR3Dmesh mesh = largeMesh();
        c.spoil(mesh);
        TestScene scene = sceneOf(std::move(mesh));
        for (const unsigned char scramble : { 0, 1 }) {
            const std::string bytes = saveToString(scene, scramble);
            for (const Way way : kWays) {
                const std::string what = std::string(c.what) + " scramble " + std::to_string(scramble)
                    + wayName(way);
                SR3DmeshPool pool;
                SR3DsceneModelGroup list;
                const ReadResult result = readLarge(bytes, way, pool, list);
                EXPECT_TRUE(hasErrorStarting(result.errors, std::string("ERROR: Mesh 'large' dropped: ") + c.error))
                    << what << ": " << ::testing::PrintToString(result.errors);
                EXPECT_TRUE(pool.meshList.empty()) << what;
            }
        }
    }
}


// A large scene cut short anywhere among its arrays reads what is whole and says what is not,
// however it is read: the arrays read after the walk are counted against the bytes that are there.
TEST(formats3d_y3d_large, aLargeSceneCutShortAmongItsArraysReadsSafely)
{
    TestScene scene = sceneOf(largeMesh());
    const std::string bytes = saveToString(scene, 1);
    for (const double kept : { 0.05, 0.3, 0.45, 0.6, 0.8, 0.97 }) {
        const std::string cut = bytes.substr(0, static_cast<size_t>(double(bytes.size()) * kept));
        for (const Way way : kWays) {
            const std::string what = "kept " + std::to_string(kept) + wayName(way);
            SR3DmeshPool pool;
            SR3DsceneModelGroup list;
            const ReadResult result = readLarge(cut, way, pool, list);
            EXPECT_FALSE(result.errors.empty()) << what;
            for (const SR3Dmesh& mesh : pool.meshList)
                EXPECT_EQ(validateMesh(mesh), MeshFault::None) << what;
            for (const SR3DsceneModel& model : list.models)
                EXPECT_LT(model.meshIndex, static_cast<int32_t>(pool.meshList.size())) << what;
        }
    }
}
