/*
 * Builds scenes from generated meshes and checks the in-memory export against what is really
 * written. One test compares the size computed for a single mesh block with the length exportMesh
 * produces; another compares whole files from exportBytes with those from saveToString, then looks
 * at the spare capacity left in the buffer. Both walk a table of cases, chosen to vary the things
 * a size computation has to count. A last test covers a scene that has no mesh pool.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/BinaryStream.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/CIwTexture.h"
#include "tests/formats3d/Y3dTestSupport.h"

// Writing a native scene file into memory: the same bytes as a write into any stream, in a
// buffer sized for them before the first byte is written (a short guess would grow it at least
// twofold, copying everything written so far; a long one holds memory for nothing).

namespace {

using y3dtest::TestScene;

// The written date differs between two writes a second apart: it is blanked in both.
std::string withoutDate(std::string bytes)
{
    // Twenty characters give way to twenty dashes, so the length and the place of later bytes stay
    // the same and a size difference still shows. Only the first match is blanked.
    const size_t at = bytes.find("Date:");
    if (at != std::string::npos)
        bytes.replace(at + 5, 20, 20, '-');
    return bytes;
}

SR3Dmesh y3dMemoryMeshWith(const std::string& name, size_t vertices, bool uvs, bool colours)
{
    SR3Dmesh mesh(name, 0, 0xff808080);
    for (size_t i = 0; i < vertices; ++i)
        mesh.addVert(float(i % 7), float(i % 5), float(i % 3));
    // Each three vertices in a row make one triangle and a remainder stays unused: 70,000 vertices
    // give 23,333 triangles, 69,999 indices and a highest index of 69,998.
    for (size_t i = 0; i + 2 < vertices; i += 3)
        mesh.indices.insert(mesh.indices.end(), { uint32_t(i), uint32_t(i + 1), uint32_t(i + 2) });
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.calcNormals();
    if (uvs)
        mesh.uvs.assign(vertices, CIwFVec2 { 0.25f, 0.5f });
    if (colours)
        mesh.colours.assign(vertices, 0xff00ff00u);
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

void addMeshModel(TestScene& scene, SR3Dmesh mesh, bool selected = false)
{
    scene.pool.meshList.push_back(std::move(mesh));
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_MESH;
    // The index is taken after the push, so it names the mesh just added; the box is likewise read
    // from the pool because the argument has been moved from.
    model.meshIndex = int32_t(scene.pool.meshList.size() - 1);
    model.modelBox = scene.pool.meshList.back().box;
    model.selected = selected;
    scene.list.models.push_back(model);
}

TEST(formats3d_y3d_memory, meshBlockSizeIsWhatTheWriterWrites)
{
    SR3Dmesh wideByNumber = y3dMemoryMeshWith("w", 66'000, false, false);
    // Three triangles are kept and a fourth, 65,999, 0, 1, is added. With just 12 indices, the
    // width has to follow from the highest value, which passes 65,535, and not from how many there
    // are.
    wideByNumber.indices.resize(9);
    wideByNumber.indices.push_back(65'999);  // few indices, one of them above 16 bits
    wideByNumber.indices.insert(wideByNumber.indices.end(), { 0, 1 });
    const struct {
        const char* name;
        SR3Dmesh mesh;
    } cases[] = {
        { "name of 0 letters", y3dMemoryMeshWith("", 3, false, false) },
        { "name of 1 letter", y3dMemoryMeshWith("a", 3, true, false) },
        { "name of 3 letters", y3dMemoryMeshWith("abc", 6, false, true) },
        { "name of 4 letters, every array", y3dMemoryMeshWith("abcd", 9, true, true) },
        { "many indices", y3dMemoryMeshWith("long", 66'000, false, false) },
        { "an index above 16 bits", wideByNumber },
        { "no arrays", SR3Dmesh("empty", 0, 0xff808080) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        BinaryOutputStream out(stream);
        SR3Dmesh mesh = c.mesh;
        Y3Dfile().exportMesh(out, mesh, 0);
        // The stream starts empty, so its write position is the block's full length. The size is
        // asked of the case's own mesh, not of the copy handed to the writer.
        EXPECT_EQ(Y3Dfile::meshBlockSize(c.mesh), uint64_t(stream.tellp()));
    }
}

TEST(formats3d_y3d_memory, bytesMatchAStreamWriteInABufferSizedAhead)
{
    auto texturedScene = [](TestScene& scene) {
        // The model must be added first, since the last line sets the texture index through
        // back(). Texture, folder and file name are pushed together so that index 0 fits all three
        // lists.
        addMeshModel(scene, y3dMemoryMeshWith("tex", 30, true, false));
        auto texture = std::make_shared<CIwTexture>();
        const std::string texels(64 * 32 * 4, '\x7f');
        texture->CopyFromBuffer(64, 32, CIwImage::Format(), 4, reinterpret_cast<const uint8_t*>(texels.data()), nullptr);
        scene.pool.textures.push_back(texture);
        scene.pool.textureFolders.push_back("folder");
        scene.pool.textureFiles.push_back("tex.png");
        scene.list.models.back().material.textureIndex = 0;
        scene.ini = "[print]\nlayer=0.2\n";
    };
    const struct {
        const char* name;
        std::function<void(TestScene&)> build;
        unsigned char scramble;
        bool selectedOnly;
        std::string author;
        size_t imageSlack;  // what a texture's bound may leave unused
    } cases[] = {
        { "one cube, scrambled", [](TestScene& s) { y3dtest::addCubeModel(s, "cube"); }, 1, false, "maker@example.com", 0 },
        { "plain, no author", [](TestScene& s) { y3dtest::addCubeModel(s, "cube"); }, 0, false, "", 0 },
        { "long author", [](TestScene& s) { y3dtest::addCubeModel(s, "cube"); }, 1, false, std::string(300, 'm'), 0 },
        { "wide indices and every array",
          [](TestScene& s) {
              // One mesh has indices beyond 16 bits and the other does not, so the width has to be
              // settled for each mesh separately.
              addMeshModel(s, y3dMemoryMeshWith("big", 70'000, true, true));
              addMeshModel(s, y3dMemoryMeshWith("small", 9, false, true));
          },
          1, false, "a", 0 },
        { "selection of one of three",
          [](TestScene& s) {
              // Only the middle model is selected. If the size also counted "three" without
              // writing it, its positions alone, 60,000 times 12 bytes, would leave 720,000 bytes
              // unused.
              addMeshModel(s, y3dMemoryMeshWith("one", 9, false, false));
              addMeshModel(s, y3dMemoryMeshWith("two", 3'000, false, false), true);
              addMeshModel(s, y3dMemoryMeshWith("three", 60'000, false, false));
          },
          1, true, "a", 0 },
        { "group holding a text with its letters",
          [](TestScene& s) {
              // The letters are meshes held by the text itself, outside the pool, and the text
              // sits inside a group, so the size must be gathered down through the children.
              SR3DsceneModel text;
              text.modelType = SR3DsceneModel::TYPE_TEXT;
              text.text.text = "Hi";
              text.text.font = "Sans";
              text.text.letters = { y3dMemoryMeshWith("H", 12, false, false), y3dMemoryMeshWith("i", 6, false, false) };
              SR3DsceneModel group;
              group.modelType = SR3DsceneModel::TYPE_GROUP;
              group.children = { text };
              s.list.models.push_back(group);
              y3dtest::addCubeModel(s, "cube");
          },
          1, false, "a", 0 },
        { "texture and settings", texturedScene, 1, false, "a", 64 * 32 * 4 + 8192 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        c.build(scene);
        std::string author = c.author;
        std::string bytes;
        ASSERT_TRUE(Y3Dfile().exportBytes(&scene, c.selectedOnly, c.scramble, author, 0, bytes));
        // The helper takes its argument by value, so bytes keeps the capacity exportBytes gave it,
        // which the next check measures.
        EXPECT_EQ(withoutDate(bytes), withoutDate(y3dtest::saveToString(scene, c.scramble, c.selectedOnly, c.author)));
        // Only the date and the images are counted at their most; the rest exactly.
        EXPECT_LE(bytes.capacity() - bytes.size(), 48 + c.imageSlack);
    }
}

TEST(formats3d_y3d_memory, aSceneWithoutAPoolGivesNoBytes)
{
    struct NoPool : TestScene {
        SR3DmeshPool* meshPool() override { return nullptr; }
    } scene;
    std::string author = "a", bytes = "earlier";
    EXPECT_FALSE(Y3Dfile().exportBytes(&scene, false, 1, author, 0, bytes));
}

}  // namespace
