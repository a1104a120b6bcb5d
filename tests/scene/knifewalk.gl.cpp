// The knife on models that are not the tool bar's solids, turned oddly: 3D text and a model read
// from an STL file. Each cut gives sound halves (checked by admesh) that make up the whole, and the
// near half joins a cube in a union (text and imports need the GL context for their footprints).
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "shapes/SR3Dshapes.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/KnifeChecks.h"
#include "tests/support/TestEnvironment.h"

namespace {

using knifetest::booleanRefused;
using knifetest::collectWorldMeshes;
using knifetest::expectSoundSolid;
using knifetest::liveModels;
using knifetest::volumeOf;

enum class Source { Text, Stl };

struct WalkCase {
    const char* name;
    Source source;
    CIwFVec3 turn;  // about x, y and z in that order, through the box's centre
    CIwFVec3 normal;
};

class scene_knifewalk : public t3dtest::GlTest {
protected:
    void addModel(Source source)
    {
        if (source == Source::Text) {
            FontFileRef font;
            font.name = "DejaVu Sans";
            font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
            rig->scene.createText3D("Hi", 0, &font);
            return;
        }
        // A closed model of its own, read back as an import reads it.
        const SR3Dmesh torus = SR3Dshapes::torus({ 0, 5, 0 }, 15, 5, 0xff808080, 24, 36);
        ASSERT_TRUE(t3dtest::writeMeshesStl(dir.file("ring.stl"), { &torus }));
        std::vector<snapPoint> points;
        bbox3d box;
        const unsigned first = unsigned(rig->pool.meshList.size());
        rig->scene.openSTL(&rig->pool, dir.path(), "ring.stl", points, box, nullptr, nullptr, nullptr, false, false);
        const unsigned last = unsigned(rig->pool.meshList.size());
        ASSERT_GT(last, first);
        rig->scene.recentreMeshes(box, &rig->pool, first, last, points, 0, unsigned(points.size()), false);
        rig->scene.importModelsToScene(&rig->pool, first, last, points, 0, unsigned(points.size()), 1.0f, false, false,
                                       false, false, true);
    }

    t3dtest::TempDir dir;
    std::unique_ptr<scenetest::SceneRig> rig;
    gfx::ScopedAlertScript alerts;
};

}  // namespace

TEST_F(scene_knifewalk, textAndImportsCutIntoSoundHalvesThatCombine)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const float quarter = float(M_PI / 2);
    const std::vector<WalkCase> cases {
        { "text as made, cut upright", Source::Text, { 0, 0, 0 }, { 1, 0, 0 } },
        { "text standing up, cut between the letters' strokes", Source::Text, { quarter, 0, 0 }, { 1, 0, 0 } },
        { "text turned a little, cut along", Source::Text, { 0, 0.5f, 0 }, { 0, 0, 1 } },
        { "text on its back, cut level", Source::Text, { quarter, 0, 0 }, { 0, 1, 0 } },
        { "imported ring turned oddly", Source::Stl, { 0.3f, 1.1f, 0.7f }, { 1, 0, 0 } },
        { "imported ring standing up, cut through its hole", Source::Stl, { quarter, 0, 0 }, { 1, 0, 0 } },
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<scenetest::SceneRig>();
        SRscene& scene = rig->scene;
        addModel(c.source);
        ASSERT_EQ(liveModels(scene).size(), 1u);
        ASSERT_TRUE(liveModels(scene)[0]->selected);
        const auto centre = [&] { return liveModels(scene)[0]->box.centre(); };
        if (c.turn.x != 0)
            scene.rotateSelectionsX(c.turn.x, centre());
        if (c.turn.y != 0)
            scene.rotateSelectionsY(c.turn.y, centre());
        if (c.turn.z != 0)
            scene.rotateSelectionsZ(c.turn.z, centre());
        knifetest::expectCutIntoSoundHalvesThatJoin(*rig, c.normal, { 0.5f, 0.5f, 0.5f }, c.name);
    }
}

// The stretch, which shares the knife's cut, on solids turned onto their sides: the stretched
// model is one sound solid, grown by the section's area times the stretch.
TEST_F(scene_knifewalk, turnedSolidsStretchIntoSoundSolids)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    struct Case {
        const char* name;
        const char* button;
        float turnX;
        CIwFVec3 normal;
    };
    const float quarter = float(M_PI / 2);
    const Case cases[] = {
        { "pyramid on its side, stretched sideways", "pyramidButton", quarter, { 1, 0, 0 } },
        { "cylinder lying down, stretched along", "cylinderButton", quarter, { 0, 0, 1 } },
        { "cylinder lying down, stretched across its axis", "cylinderButton", quarter, { 1, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<scenetest::SceneRig>();
        SRscene& scene = rig->scene;
        scene.addPrimitive(c.button);
        scene.rotateSelectionsX(c.turnX, liveModels(scene)[0]->box.centre());
        std::vector<SR3Dmesh> whole;
        collectWorldMeshes(*liveModels(scene)[0], rig->pool, CIwFMat::g_Identity, whole);
        const double wholeVolume = volumeOf(whole);
        scene.tool = SRscene::TOOL_STRETCHING;
        ASSERT_TRUE(scene.split(c.normal, liveModels(scene)[0]->box.centre()));
        scene.stretchGeometry.setDistance(5);
        scene.stretch(false);
        const std::vector<const SR3DsceneModel*> live = liveModels(scene);
        ASSERT_EQ(live.size(), 1u);
        std::vector<SR3Dmesh> meshes;
        collectWorldMeshes(*live[0], rig->pool, CIwFMat::g_Identity, meshes);
        expectSoundSolid(meshes, c.name);
        EXPECT_GT(volumeOf(meshes), wholeVolume + 1.0) << "the stretch adds the section times 5";
    }
}

// A stretch undone and redone leaves the models, their places and the selection as the stretch
// left them.
TEST_F(scene_knifewalk, stretchUndoneAndRedoneComesBackAsItWas)
{
    rig = std::make_unique<scenetest::SceneRig>();
    SRscene& scene = rig->scene;
    scene.addPrimitive("cylinderButton");
    scene.rotateSelectionsX(float(M_PI / 2), liveModels(scene)[0]->box.centre());
    scene.tool = SRscene::TOOL_STRETCHING;
    ASSERT_TRUE(scene.split(CIwFVec3 { 0, 0, 1 }, liveModels(scene)[0]->box.centre()));
    scene.stretchGeometry.setDistance(5);
    scene.stretch(false);
    const auto seen = [&] {
        std::vector<std::pair<bool, bbox3d>> out;
        for (const SR3DsceneModel* m : liveModels(scene))
            out.emplace_back(m->selected != 0, m->box);
        return out;
    };
    const auto after = seen();
    ASSERT_EQ(after.size(), 1u);
    scene.undo();
    ASSERT_EQ(liveModels(scene).size(), 1u);
    scene.redo();
    const auto again = seen();
    ASSERT_EQ(again.size(), after.size());
    EXPECT_EQ(again[0].first, after[0].first);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(again[0].second.min[k], after[0].second.min[k], 1e-3f);
        EXPECT_NEAR(again[0].second.max[k], after[0].second.max[k], 1e-3f);
    }
}
