// The one copy of scene models with the meshes they use: shared meshes copied once, in the
// source's order, the models renumbered (groups too), the models left out referring to none, the
// geometry-only copy holding no more than flattening reads, and the pool's gate refusing a
// malformed mesh instead of letting it into the copy.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/MeshValidation.h"
#include "model/SceneModelsCopy.h"
#include "tests/model/ModelTestUtil.h"

namespace {

using Models = SceneModelsCopy::Models;
using Parts = SceneModelsCopy::Parts;
using SceneModelsCopyOutcome = SceneModelsCopy::Outcome;

// A mesh that tells itself apart: a box whose far corner is (size, size, size).
SR3Dmesh sizedBox(float size)
{
    SR3Dmesh mesh = modeltest::cube({ 0, 0, 0 }, { size, size, size });
    mesh.name = "box " + std::to_string(int(size));
    return mesh;
}

SR3DsceneModel meshModel(int index)
{
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_MESH;
    model.meshIndex = index;
    return model;
}

struct DrawHook : SR3DsceneModelDisplayObject {
    void render(SR3DsceneModel&, SR3DmeshPool*, CIwFMat&, CIwFMat&, bool, CIwMaterial*, IwGxPrimType, unsigned) override {}
};

// The far corner's size of the mesh a copied model refers to; -1 for none.
float sizeOf(const SR3DsceneModel& model, const SR3DmeshPool& pool)
{
    if (model.meshIndex < 0 || size_t(model.meshIndex) >= pool.meshList.size())
        return -1;
    return pool.meshList[size_t(model.meshIndex)].box.max.x;
}

class model_scene_models_copy : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (float size : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f })
            ASSERT_TRUE(source.appendMesh(sizedBox(size)));
        // Mesh 1 (size 2) is shared by a model and a group's part; mesh 0 is used by nobody.
        models.push_back(meshModel(1));
        models.back().displayObject = std::make_shared<DrawHook>();
        std::vector<SR3DsceneModel> parts { meshModel(3), meshModel(1) };
        models.push_back(SR3DsceneModel(parts));
        models.push_back(meshModel(2));
        models.back().deleted = 1;
        models.push_back(meshModel(4));
        models.back().visible = 0;
        models.push_back(meshModel(17));  // a dangling index
    }

    SR3DmeshPool source;
    std::vector<SR3DsceneModel> models;
};

}  // namespace

TEST_F(model_scene_models_copy, copiesEachUsedMeshOnceInTheSourcesOrderAndRenumbers)
{
    // Which meshes each choice of models copies (by size, in order), and what the deleted and
    // the hidden model then refer to.
    struct Case {
        Models which;
        std::vector<float> copied;
        float deleted, hidden;
    } cases[] = {
        { Models::All, { 2, 3, 4, 5 }, 3, 5 },
        { Models::NotDeleted, { 2, 4, 5 }, -1, 5 },
        { Models::Shown, { 2, 4 }, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.which));
        std::vector<SR3DsceneModel> copies = models;
        SR3DmeshPool into;
        ASSERT_EQ(SceneModelsCopy::copyMeshes(copies, source, into, c.which, Parts::Whole), SceneModelsCopyOutcome::Copied);
        std::vector<float> sizes;
        for (const SR3Dmesh& mesh : into.meshList)
            sizes.push_back(mesh.box.max.x);
        EXPECT_EQ(sizes, c.copied);
        // The shared mesh is one copy, reached from both models that use it.
        EXPECT_EQ(sizeOf(copies[0], into), 2);
        EXPECT_EQ(copies[0].meshIndex, copies[1].children[1].meshIndex);
        EXPECT_EQ(sizeOf(copies[1].children[0], into), 4);
        EXPECT_EQ(sizeOf(copies[2], into), c.deleted);
        EXPECT_EQ(sizeOf(copies[3], into), c.hidden);
        EXPECT_EQ(copies[4].meshIndex, -1);
        EXPECT_FALSE(copies[0].displayObject) << "a copy holds no drawing hook";
        // The scene's models and pool are as they were.
        EXPECT_EQ(models[0].meshIndex, 1);
        EXPECT_TRUE(models[0].displayObject);
        EXPECT_EQ(source.meshList.size(), 5u);
        // A copy is whole: the same triangles as the source mesh.
        EXPECT_EQ(into.meshList[size_t(copies[0].meshIndex)].indices, source.meshList[1].indices);
        EXPECT_EQ(into.meshList[size_t(copies[0].meshIndex)].norms, source.meshList[1].norms);
    }
}

TEST_F(model_scene_models_copy, theGeometryCopyHoldsPositionsAndTrianglesAlone)
{
    SR3Dmesh& rich = source.meshList[1];
    rich.uvs.assign(rich.verts.size(), CIwFVec2(0.5f, 0.5f));
    rich.colours.assign(rich.verts.size(), 0xff0000ffu);
    rich.edges = { 0, 1, 1, 2 };
    rich.edgeCount = 4;
    ASSERT_EQ(validateMesh(rich), MeshFault::None);
    std::vector<SR3DsceneModel> copies = models;
    SR3DmeshPool into;
    ASSERT_EQ(SceneModelsCopy::copyMeshes(copies, source, into, Models::Shown, Parts::Geometry), SceneModelsCopyOutcome::Copied);
    const SR3Dmesh& copy = into.meshList[size_t(copies[0].meshIndex)];
    EXPECT_EQ(copy.verts, rich.verts);
    EXPECT_EQ(copy.indices, rich.indices);
    EXPECT_EQ(copy.drawCount, rich.drawCount);
    EXPECT_EQ(copy.name, rich.name);
    EXPECT_TRUE(copy.norms.empty());
    EXPECT_TRUE(copy.uvs.empty());
    EXPECT_TRUE(copy.colours.empty());
    EXPECT_TRUE(copy.edges.empty());
    EXPECT_EQ(copy.edgeCount, 0);
}

// The whole copy takes its arrays' room first (on large pages) and then lets the mesh copy
// itself into it: every part of the mesh comes across, for a small mesh and for one whose arrays
// run to megabytes.
TEST_F(model_scene_models_copy, theWholeCopyHoldsEveryPartOfTheMesh)
{
    for (size_t copiesOfTheBox : { size_t(1), size_t(40000) }) {
        SCOPED_TRACE(copiesOfTheBox);
        const SR3Dmesh box = sizedBox(2);
        SR3Dmesh rich("rich", SR3Dmesh::ID_STL, 0xff2040ffu);
        for (size_t k = 0; k < copiesOfTheBox; ++k) {
            const auto first = uint32_t(rich.verts.size());
            rich.verts.insert(rich.verts.end(), box.verts.begin(), box.verts.end());
            rich.norms.insert(rich.norms.end(), box.norms.begin(), box.norms.end());
            for (uint32_t index : box.indices)
                rich.indices.push_back(first + index);
        }
        rich.drawCount = uint32_t(rich.indices.size());
        rich.box = box.box;
        rich.uvs.assign(rich.verts.size(), CIwFVec2(0.25f, 0.75f));
        rich.colours.assign(rich.verts.size(), 0xff00ff00u);
        rich.edges = { 0, 1, 1, 2, 2, 0 };
        rich.edgeCount = 6;
        rich.exportIndex = 7;
        rich.welded = true;
        rich.support = true;
        rich.modelId = 42;
        rich.material.name = "glossy";
        rich.material.shininess = 64;
        ASSERT_EQ(validateMesh(rich), MeshFault::None);
        SR3DmeshPool from;
        ASSERT_TRUE(from.appendMesh(rich));
        std::vector<SR3DsceneModel> copies { meshModel(0) };
        SR3DmeshPool into;
        ASSERT_EQ(SceneModelsCopy::copyMeshes(copies, from, into, Models::All, Parts::Whole), SceneModelsCopyOutcome::Copied);
        ASSERT_EQ(into.meshList.size(), 1u);
        const SR3Dmesh& copy = into.meshList[0];
        EXPECT_EQ(copy.verts, rich.verts);
        EXPECT_EQ(copy.norms, rich.norms);
        EXPECT_EQ(copy.indices, rich.indices);
        EXPECT_EQ(copy.uvs.size(), rich.uvs.size());
        EXPECT_TRUE(std::equal(copy.uvs.begin(), copy.uvs.end(), rich.uvs.begin(),
                               [](const CIwFVec2& a, const CIwFVec2& b) { return a.x == b.x && a.y == b.y; }));
        EXPECT_EQ(copy.colours, rich.colours);
        EXPECT_EQ(copy.edges, rich.edges);
        EXPECT_EQ(copy.edgeCount, rich.edgeCount);
        EXPECT_EQ(copy.drawCount, rich.drawCount);
        EXPECT_EQ(copy.name, rich.name);
        EXPECT_EQ(copy.idType, rich.idType);
        EXPECT_EQ(copy.modelId, rich.modelId);
        EXPECT_EQ(copy.exportIndex, rich.exportIndex);
        EXPECT_TRUE(copy.welded);
        EXPECT_TRUE(copy.support);
        EXPECT_EQ(copy.material.name, "glossy");
        EXPECT_EQ(copy.material.shininess, 64);
        EXPECT_EQ(copy.material.diffuse, rich.material.diffuse);
        EXPECT_EQ(copy.box.max.x, rich.box.max.x);
    }
}

TEST_F(model_scene_models_copy, theGateKeepsAMalformedMeshOutAndTheRestIsCopied)
{
    // A mesh changed in place after it entered the pool: an index past its vertices.
    source.meshList[3].indices[5] = 1000;
    for (Parts parts : { Parts::Whole, Parts::Geometry }) {
        SCOPED_TRACE(int(parts));
        std::vector<SR3DsceneModel> copies = models;
        SR3DmeshPool into;
        EXPECT_EQ(SceneModelsCopy::copyMeshes(copies, source, into, Models::NotDeleted, parts), SceneModelsCopyOutcome::MeshRefused);
        EXPECT_EQ(copies[1].children[0].meshIndex, -1);
        EXPECT_EQ(sizeOf(copies[0], into), 2);
        EXPECT_EQ(sizeOf(copies[3], into), 5);
        ASSERT_EQ(into.meshList.size(), 2u);
        for (const SR3Dmesh& mesh : into.meshList)
            EXPECT_EQ(validateMesh(mesh), MeshFault::None);
    }
}
