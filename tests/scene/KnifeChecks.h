#pragma once

// What the knife tests check of a cut: the live models, their meshes placed in the scene, and
// admesh's verdict that each is a sound solid.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/SceneTestSupport.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshStl.h"
#include "tests/support/TempDir.h"

namespace knifetest {

inline std::vector<const SR3DsceneModel*> liveModels(const SRscene& scene)
{
    std::vector<const SR3DsceneModel*> live;
    for (const SR3DsceneModel& m : scene.models.models)
        if (!m.deleted)
            live.push_back(&m);
    return live;
}

// A model's meshes in the scene's coordinates, for the checkers.
inline void collectWorldMeshes(const SR3DsceneModel& model, const SR3DmeshPool& pool, const CIwFMat& parent,
                        std::vector<SR3Dmesh>& out)
{
    const CIwFMat world = model.modelMatrix * parent;
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0) {
        SR3Dmesh mesh = pool.meshList[size_t(model.meshIndex)];
        for (CIwFVec3& v : mesh.verts)
            v = world.TransformVec(v);
        out.push_back(std::move(mesh));
    }
    if (model.modelType == SR3DsceneModel::TYPE_TEXT)
        for (SR3Dmesh letter : model.text.letters) {
            for (CIwFVec3& v : letter.verts)
                v = world.TransformVec(v);
            out.push_back(std::move(letter));
        }
    for (const SR3DsceneModel& child : model.children)
        collectWorldMeshes(child, pool, world, out);
}

inline double volumeOf(const std::vector<SR3Dmesh>& meshes)
{
    double volume = 0;
    for (const SR3Dmesh& m : meshes)
        volume += shapetest::signedVolume(m);
    return volume;
}

// admesh's verdict on a model: one closed part, nothing without area, nothing facing inwards, and
// no edge that needed the nearby search to close.
inline void expectSoundSolid(const std::vector<SR3Dmesh>& meshes, const std::string& name)
{
    t3dtest::TempDir dir;
    const std::string path = dir.file(name + ".stl");
    std::vector<const SR3Dmesh*> parts;
    for (const SR3Dmesh& m : meshes)
        parts.push_back(&m);
    ASSERT_TRUE(t3dtest::writeMeshesStl(path, parts));
    const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
    ASSERT_TRUE(r.ran) << r.text;
    EXPECT_EQ(r.degenerate, 0) << name << " has facets without area\n" << r.text;
    EXPECT_EQ(r.disconnected, 0) << name << " has open edges\n" << r.text;
    EXPECT_EQ(r.edgesFixed, 0) << name << " needed the nearby search\n" << r.text;
    EXPECT_EQ(r.facetsAdded, 0) << name << " has holes\n" << r.text;
    EXPECT_EQ(r.facetsReversed, 0) << name << "\n" << r.text;
    EXPECT_EQ(r.backwardsEdges, 0) << name << "\n" << r.text;
    EXPECT_GT(r.volume, 0.0) << name;
}

inline bool booleanRefused(const scenetest::RecordingScreen& screen)
{
    for (const std::string& call : screen.calls)
        if (call == "booleanErrorShow")
            return true;
    return false;
}

// Cuts the rig's only model across normal through a point given as fractions of its box, and
// checks the cut: each half is a sound solid, the halves make up the whole, and the near half
// (which the cut leaves selected) joins a cube standing across the plane.
inline void expectCutIntoSoundHalvesThatJoin(scenetest::SceneRig& rig, CIwFVec3 normal, CIwFVec3 at,
                                             const std::string& name)
{
    SRscene& scene = rig.scene;
    std::vector<SR3Dmesh> whole;
    collectWorldMeshes(*liveModels(scene)[0], rig.pool, CIwFMat::g_Identity, whole);
    const double wholeVolume = volumeOf(whole);
    const bbox3d box = liveModels(scene)[0]->box;
    const CIwFVec3 size = box.max - box.min;
    const CIwFVec3 point { box.min.x + size.x * at.x, box.min.y + size.y * at.y, box.min.z + size.z * at.z };
    normal.Normalise();

    ASSERT_TRUE(scene.split(normal, point));
    const std::vector<const SR3DsceneModel*> halves = liveModels(scene);
    ASSERT_EQ(halves.size(), 2u);
    double halvesVolume = 0;
    for (size_t h = 0; h < 2; ++h) {
        std::vector<SR3Dmesh> meshes;
        collectWorldMeshes(*halves[h], rig.pool, CIwFMat::g_Identity, meshes);
        expectSoundSolid(meshes, name + ", half " + std::to_string(h));
        halvesVolume += volumeOf(meshes);
    }
    EXPECT_NEAR(halvesVolume, wholeVolume, std::fabs(wholeVolume) * 1e-4) << "the halves make up the whole";

    ASSERT_TRUE(halves[0]->selected);
    const int cube = rig.addBox({ size.x / 4, size.y / 4, size.z / 4 }, point - CIwFVec3 { 0, size.y / 4, 0 });
    scene.models.models[size_t(cube)].selected = 1;
    scene.booleanMesh(0);
    EXPECT_FALSE(booleanRefused(rig.screen)) << rig.screen.booleanErrorReason;
    EXPECT_EQ(liveModels(scene).size(), 2u) << "the union replaces the half and the cube";
}

}  // namespace knifetest
