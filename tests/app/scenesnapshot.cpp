// The copy of a scene that saves and autosaves put into bytes on a worker: it must write exactly
// the file the scene itself would, whatever the scene holds, and stay as it was taken while the
// user goes on editing.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/CIwTexture.h"
#include "scene/SceneSnapshot.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// The header's save time, to the second, masked: two saves made a moment apart on a busy machine
// may fall on either side of a second and still be the same file.
std::string withoutSaveTime(std::string bytes)
{
    const size_t at = bytes.find("Date:");
    if (at != std::string::npos)
        for (size_t i = at + 5; i < bytes.size() && bytes[i] != '\0'; ++i)
            bytes[i] = '#';
    return bytes;
}

// The native scene file written straight from the scene, as saves did before they were moved
// onto a worker.
std::string directBytes(ISRscene& scene, bool selectionOnly)
{
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    std::string author = "maker@example.com";
    Y3Dfile().Y3Dexport(stream, &scene, selectionOnly, 1, author, 0);
    EXPECT_TRUE(stream.good());
    return withoutSaveTime(std::move(stream).str());
}

std::string snapshotBytes(SceneSnapshot& snapshot, bool selectionOnly)
{
    std::string bytes;
    EXPECT_TRUE(snapshot.fileBytes(selectionOnly, "maker@example.com", bytes));
    return withoutSaveTime(bytes);
}

size_t modelsIn(const std::string& bytes)
{
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string ini;
    Y3Dfile reader;
    reader.importStream(stream, &pool, group, ini, 0);
    EXPECT_TRUE(reader.errors.empty());
    return group.models.size();
}

// A mesh in the pool that no model uses, so the used ones are not simply the whole pool.
void addUnusedMesh(scenetest::SceneRig& rig)
{
    rig.pool.appendMesh(SR3Dshapes::cuboid({ 0, 1, 0 }, { 1, 1, 1 }, 1, 0xff00ff00, false));
}

}  // namespace

TEST(app_scenesnapshot, writesTheSameFileAsTheScene)
{
    struct Case {
        const char* name;
        std::function<void(scenetest::SceneRig&)> build;
        bool selectionOnly;
    };
    const Case cases[] = {
        { "one box", [](scenetest::SceneRig& rig) { rig.addBox({ 2, 2, 2 }); }, false },
        { "unused meshes around the used ones",
          [](scenetest::SceneRig& rig) {
              addUnusedMesh(rig);
              rig.addBox({ 2, 2, 2 });
              addUnusedMesh(rig);
              rig.addBox({ 1, 3, 1 }, { 10, 0, 0 });
          },
          false },
        { "a deleted model between two kept",
          [](scenetest::SceneRig& rig) {
              rig.addBox({ 2, 2, 2 });
              const int gone = rig.addBox({ 3, 3, 3 }, { 10, 0, 0 });
              rig.addBox({ 1, 1, 1 }, { -10, 0, 0 });
              rig.scene.models.models[size_t(gone)].deleted = true;
          },
          false },
        { "only the selection",
          [](scenetest::SceneRig& rig) {
              rig.addBox({ 2, 2, 2 }, {}, false);
              rig.addBox({ 3, 3, 3 }, { 10, 0, 0 }, true);
          },
          true },
        { "a group",
          [](scenetest::SceneRig& rig) {
              rig.addBox({ 2, 2, 2 });
              rig.addBox({ 3, 3, 3 }, { 10, 0, 0 });
              rig.addBox({ 1, 1, 1 }, { -10, 0, 0 }, false);
              rig.scene.group();
          },
          false },
        { "an empty scene", [](scenetest::SceneRig&) {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenetest::SceneRig rig;
        c.build(rig);
        SceneSnapshot snapshot(rig.scene);
        const std::string fromSnapshot = snapshotBytes(snapshot, c.selectionOnly);
        EXPECT_EQ(fromSnapshot, directBytes(rig.scene, c.selectionOnly));
        EXPECT_LE(snapshot.meshPool()->meshList.size(), rig.pool.meshList.size());
    }
}

TEST(app_scenesnapshot, keepsTheSceneAsItWasWhileEditingGoesOn)
{
    scenetest::SceneRig rig;
    rig.addBox({ 2, 2, 2 });
    rig.addBox({ 3, 3, 3 }, { 10, 0, 0 });
    const std::string before = directBytes(rig.scene, false);
    SceneSnapshot snapshot(rig.scene);

    // What a user does next: moves a model, deletes another, and adds enough models that the
    // application's pool moves its meshes to new memory.
    rig.scene.models.models[0].Translate({ 5, 0, 0 });
    rig.scene.models.models[1].deleted = true;
    for (int i = 0; i < 64; ++i)
        rig.addBox({ 1, 1, 1 }, { float(i), 0, 0 });
    rig.pool.meshList[0].verts.clear();

    const std::string taken = snapshotBytes(snapshot, false);
    EXPECT_EQ(taken, before);
    EXPECT_EQ(modelsIn(taken), 2u);
}

TEST(app_scenesnapshot, carriesTheTexelsOfTexturedModels)
{
    scenetest::SceneRig rig;
    const int model = rig.addBox({ 2, 2, 2 });
    auto texture = std::make_shared<CIwTexture>();
    const unsigned char texels[2 * 2 * 4] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    texture->CopyFromBuffer(2, 2, CIwImage::Format(), 4, texels, nullptr);
    rig.pool.textures.push_back(texture);
    rig.pool.materials.push_back(nullptr);
    rig.pool.textureFolders.push_back("/pictures");
    rig.pool.textureFiles.push_back("checker.png");
    rig.scene.models.models[size_t(model)].material.textureIndex = 0;

    SceneSnapshot snapshot(rig.scene);
    ASSERT_NE(snapshot.meshPool()->textures[0], nullptr);
    EXPECT_NE(snapshot.meshPool()->textures[0], texture) << "a copy of its own, never destroyed with a GL name";
    EXPECT_EQ(snapshotBytes(snapshot, false), directBytes(rig.scene, false));
}
