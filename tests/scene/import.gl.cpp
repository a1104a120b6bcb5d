// Models entering a scene: files fitted to the bed and centred, single meshes, display models, the
// kit backdrop, and copy and paste (footprints need the GL context).
#include <fstream>

#include <gtest/gtest.h>

#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/AlertSink.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// The tests that read these files fail rather than skip when the models are not installed.
const char* kModels = "/usr/share/assimp/models";

class scene_import : public t3dtest::GlTest {
protected:
    // The main screen's import of one file: read, fit to the bed, centre, wrap with one undo step.
    bool importFile(const std::string& folder, const std::string& name, bool stl)
    {
        // openSTL and openOBJ fill the snap points and the box and append meshes to the pool. A
        // pool that has not grown is how a failed read shows here.
        std::vector<snapPoint> points;
        bbox3d box;
        // The range from first up to, but not including, last covers just the meshes of this file,
        // so files imported earlier are not centred or wrapped again.
        const unsigned first = unsigned(rig.pool.meshList.size());
        if (stl)
            rig.scene.openSTL(&rig.pool, folder, name, points, box, nullptr, nullptr, nullptr, false, false);
        else
            rig.scene.openOBJ(&rig.pool, folder, name, points, box, nullptr, nullptr, nullptr, false, false);
        const unsigned last = unsigned(rig.pool.meshList.size());
        if (last == first)
            return false;
        // The factor comes from the box as read, before recentring. A factor of 1 or more is
        // passed on as 1, so a small model keeps its size and only one too large for the bed
        // shrinks.
        const float f = rig.scene.calcScalingFactor(box);
        rig.scene.recentreMeshes(box, &rig.pool, first, last, points, 0, unsigned(points.size()), false);
        rig.scene.importModelsToScene(&rig.pool, first, last, points, 0, unsigned(points.size()), f < 1 ? f : 1.0f,
                                      false, false, false, false, true);
        return true;
    }

    t3dtest::TempDir dir;
    scenetest::SceneRig rig;
    // Alerts raised during a test are read back with takeRecords, which also empties the list, so
    // each check sees only what came since the last one.
    gfx::ScopedAlertScript alerts;
};

TEST_F(scene_import, scalingFactorFitsTheBed)
{
    rig.grid.create(1, {}, { 200, 200, 180 }, { 50, 50 }, { 10, 10 }, 0, 0, 0, 0);
    rig.screen.brimWidth = 5;
    // With a brim width of 5 the margin is 8 on each side. The width of 300 gives (200 − 16) / 300
    // = 0.6133, and since the depth of 40 and the height of 40 would both allow more than 1, the
    // width decides.
    bbox3d wide;
    wide.update(CIwFVec3(-150, 0, -20));
    wide.update(CIwFVec3(150, 40, 20));
    EXPECT_NEAR(rig.scene.calcScalingFactor(wide), (200.0f - 2 * 8) / 300.0f, 1e-5f);
    EXPECT_NEAR(rig.scene.calcScalingFactor(wide), 0.6133f, 1e-4f);
    IShapeScene& asShapeImporter = rig.scene;
    EXPECT_NEAR(asShapeImporter.calcScalingFactor(wide), 0.6133f, 1e-4f) << "the image importers use the same rule";
    // The height of 360 on a bed 180 high gives 0.5, while the width of 20 would allow 184 / 20 =
    // 9.2. The smallest ratio wins.
    bbox3d tall;
    tall.update(CIwFVec3(-10, 0, -10));
    tall.update(CIwFVec3(10, 360, 10));
    EXPECT_FLOAT_EQ(rig.scene.calcScalingFactor(tall), 0.5f) << "height has no margin";
    bbox3d empty;
    EXPECT_EQ(rig.scene.calcScalingFactor(empty), 1.0f) << "an empty box asks for no resize";

    rig.grid.create(0, {}, { 65, 65, 120 }, { 100, 100 }, { 5, 5 }, 0, 0, 0, 0);
    // A round bed compares radii instead of sides: the bed's 65 less the margin of 8, over the
    // radius of the box.
    bbox3d round;
    round.update(CIwFVec3(-100, 0, 0));
    round.update(CIwFVec3(100, 10, 0));
    EXPECT_NEAR(rig.scene.calcScalingFactor(round), (65.0f - 8) / round.radius, 1e-5f);
}

// Work on a worker fits with a copy of the rule taken on the main thread: it answers as the scene
// did when it was taken, whatever the bed becomes afterwards.
TEST_F(scene_import, theFitterOfWorkAnswersAsTheSceneDidWhenItWasTaken)
{
    rig.grid.create(1, {}, { 200, 200, 180 }, { 50, 50 }, { 10, 10 }, 0, 0, 0, 0);
    rig.screen.brimWidth = 5;
    bbox3d wide, tall, empty, round;
    wide.update(CIwFVec3(-150, 0, -20));
    wide.update(CIwFVec3(150, 40, 20));
    tall.update(CIwFVec3(-10, 0, -10));
    tall.update(CIwFVec3(10, 360, 10));
    round.update(CIwFVec3(-100, 0, 0));
    round.update(CIwFVec3(100, 10, 0));
    bbox3d* boxes[] = { &wide, &tall, &empty, &round };
    // The expected answers are taken while the square bed is still in place, because the scene can
    // no longer give them after the change below.
    std::vector<float> square;
    for (bbox3d* box : boxes)
        square.push_back(rig.scene.calcScalingFactor(*box));
    const IShapeScene::BoxFitter squareFitter = rig.scene.boxFitter();

    // Both the bed and the brim width change, so a fitter that read the live scene would now give
    // the round bed's answers and fail the comparison with the stored ones.
    rig.grid.create(0, {}, { 65, 65, 120 }, { 100, 100 }, { 5, 5 }, 0, 0, 0, 0);
    rig.screen.brimWidth = 0;
    const IShapeScene::BoxFitter roundFitter = rig.scene.boxFitter();
    for (size_t i = 0; i < std::size(boxes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(squareFitter(*boxes[i]), square[i]);
        EXPECT_FLOAT_EQ(roundFitter(*boxes[i]), rig.scene.calcScalingFactor(*boxes[i]));
    }
    // Without this check the test could pass even if both fitters held the same rule.
    EXPECT_NE(squareFitter(round), roundFitter(round)) << "the two beds fit differently";
}

TEST_F(scene_import, testModelsComeOutCentredOnTheBed)
{
    struct Case {
        const char* folder;
        const char* name;
        bool stl;
    };
    const Case cases[] = {
        { "STL", "Spider_binary.stl", true }, { "STL", "Wuson.stl", true }, { "OBJ", "box.obj", false },
        { "OBJ", "WusonOBJ.obj", false },
    };
    for (const Case& c : cases) {
        const std::string folder = std::string(kModels) + "/" + c.folder;
        ASSERT_TRUE(std::ifstream(folder + "/" + c.name).good()) << "assimp-testmodels is required: " << c.name;
        // The scene is shared by all the cases and its history grows, so the undo step is counted
        // against the size before this file.
        const size_t before = rig.scene.undoHistory.records.size();
        ASSERT_TRUE(importFile(folder, c.name, c.stl)) << c.name;
        const SR3DsceneModel& model = rig.scene.models.models.back();
        EXPECT_TRUE(model.selected);
        const bbox3d& b = model.box;
        EXPECT_NEAR((b.min.x + b.max.x) / 2, 0.0f, 0.01f) << c.name;
        EXPECT_NEAR((b.min.z + b.max.z) / 2, 0.0f, 0.01f) << c.name;
        // The model stands on the bed: x and z are centred, but y is measured from its lowest
        // point.
        EXPECT_NEAR(b.min.y, 0.0f, 0.01f) << c.name;
        EXPECT_LE(b.radius, rig.grid.radius) << c.name;
        // The bed's size is given as width, depth and height, so its z limits the model's y
        // extent.
        EXPECT_LE(b.max.y - b.min.y, rig.grid.size.z + 0.01f) << c.name;
        EXPECT_EQ(rig.scene.undoHistory.records.size(), before + 1) << "one undo step per file";
        rig.scene.models.clearSelections();
    }
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST_F(scene_import, brokenObjIsReportedAsSuch)
{
    // OBJ counts vertices from 1, so the 0 in the face line refers to no vertex.
    dir.write("broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n");
    std::vector<snapPoint> points;
    bbox3d box;
    rig.scene.openOBJ(&rig.pool, dir.path(), "broken.obj", points, box, nullptr, nullptr, nullptr, false, false);
    const auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u) << rig.pool.meshList.size();
    // Without a translation table the message is the key, the file and the reason key.
    EXPECT_EQ(records[0].message, "FileReadError broken.obj: ObjFileError");
}

// An STL that cannot be read, or only in part, is reported with its name and what is wrong; the
// triangles before a binary file's cut are kept.
TEST_F(scene_import, damagedStlFilesAreReportedByNameAndReason)
{
    // A binary STL is an 80-byte header, a 32-bit facet count and 50 bytes per facet. Two facets
    // are written where three are declared, so the file has 84 + 100 = 184 bytes instead of 234
    // and ends cleanly between facets.
    std::string binary(80, '\0');
    const uint32_t declared = 3;
    binary.append(reinterpret_cast<const char*>(&declared), 4);
    for (int t = 0; t < 2; ++t) {
        // The normal comes first, then three corners. The facet number t is used as z, which keeps
        // the two triangles apart.
        const float facet[12] = { 0, 0, 1, 0, 0, float(t), 1, 0, float(t), 0, 1, float(t) };
        binary.append(reinterpret_cast<const char*>(facet), sizeof facet);
        // Each facet ends in a two-byte attribute field; leaving it out would shift the facet
        // after it.
        binary.append(2, '\0');
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
        bool meshKept;
    } cases[] = {
        { "one-byte.stl", "x", "FileReadError one-byte.stl: StlNoTriangles", false },
        { "cut-in-a-facet.stl", "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0",
          "FileReadError cut-in-a-facet.stl: StlDamaged", false },
        { "two-of-three.stl", binary, "FilePartlyRead two-of-three.stl: StlCutShort", true },
        { "missing.stl", "", "FileReadError missing.stl: FileCannotOpen", false },
    };
    for (const auto& c : cases) {
        // A case without bytes is never written to disk, so opening it meets a path with no file.
        if (!c.bytes.empty())
            dir.write(c.name, c.bytes);
        std::vector<snapPoint> points;
        bbox3d box;
        // The pool keeps the meshes of earlier cases, so only its growth tells whether this file
        // left one.
        const size_t before = rig.pool.meshList.size();
        rig.scene.openSTL(&rig.pool, dir.path(), c.name, points, box, nullptr, nullptr, nullptr, false, false);
        const auto records = gfx::AlertSink::takeRecords();
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(rig.pool.meshList.size() > before, c.meshKept) << c.name;
    }
}

TEST_F(scene_import, singleObjIsOneCentredModel)
{
    rig.scene.openSingleOBJ(std::string(kModels) + "/OBJ", "box.obj");
    ASSERT_EQ(rig.scene.models.models.size(), 1u);
    const bbox3d& b = rig.scene.models.models[0].box;
    EXPECT_NEAR(b.min.y, 0.0f, 1e-4f);
    // A sum of zero means that the two sides lie equally far from x = 0.
    EXPECT_NEAR(b.min.x + b.max.x, 0.0f, 1e-4f);
    EXPECT_FALSE(rig.scene.undoHistory.records.empty());
}

TEST_F(scene_import, addModelNeedsIndices)
{
    // A mesh without indices has nothing to draw, so it must leave neither a model nor an undo
    // step.
    SR3Dmesh empty("nothing", 0, 0xff808080);
    rig.scene.addModel(empty);
    EXPECT_TRUE(rig.scene.models.models.empty());
    EXPECT_TRUE(rig.scene.undoHistory.records.empty());

    rig.scene.addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff00ff00, false));
    ASSERT_EQ(rig.scene.models.models.size(), 1u);
    EXPECT_TRUE(rig.scene.models.models[0].selected);
    // The model takes the scene's line colour, not the green given to the mesh.
    EXPECT_EQ(rig.scene.models.models[0].colour, rig.scene.lineColour);
    EXPECT_EQ(rig.scene.undoHistory.records.size(), 1u);
    EXPECT_EQ(rig.screen.calls.back(), "notifyObjectsListChange");
}

TEST_F(scene_import, pastesStepAwayAndUndoOneByOne)
{
    rig.scene.addModel(SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff00ff00, false));
    std::vector<SR3DsceneModel> clipboard;
    // The copy takes the selection, and addModel has left the new cuboid selected.
    rig.scene.copy(clipboard);
    ASSERT_FALSE(clipboard.empty());
    // Each paste from one copy lands 10 further along x and z than the last, with y unchanged, so
    // repeated pastes do not cover each other.
    for (float step : { 10.0f, 20.0f, 30.0f }) {
        rig.scene.paste(clipboard);
        EXPECT_EQ(rig.scene.models.models.back().modelMatrix.t, CIwFVec3(step, 0, step));
        EXPECT_TRUE(rig.scene.models.models.back().selected);
    }
    // One step comes from addModel and one from each of the three pastes.
    EXPECT_EQ(rig.scene.undoHistory.records.size(), 4u);
    rig.scene.undoHistory.undo(rig.scene.models, 0, &rig.pool);
    // Undo marks the model as deleted and leaves it in the list, so index 3 remains valid.
    EXPECT_TRUE(rig.scene.models.models[3].deleted) << "undo removes the last paste";
    EXPECT_FALSE(rig.scene.models.models[0].deleted) << "and leaves the original";
    // A new copy starts again at 10.
    rig.scene.models.clearSelections();
    // The pastes were left selected, so the selection is cleared first and only the original goes
    // into the new copy.
    rig.scene.models.models[0].selected = 1;
    rig.scene.copy(clipboard);
    EXPECT_EQ(rig.scene.pasteOffset, CIwFVec3(10, 0, 10));
}

TEST_F(scene_import, displayModelsAndTheBackdrop)
{
    // A null argument still adds a model, whose box reaches (10, 20, 10). Unlike addModel, this
    // logs no undo step.
    rig.scene.addDisplayModel(nullptr);
    ASSERT_EQ(rig.scene.models.models.size(), 1u);
    EXPECT_EQ(rig.scene.models.models[0].modelType, SR3DsceneModel::TYPE_DISPLAY);
    EXPECT_EQ(rig.scene.models.models[0].box.max, CIwFVec3(10, 20, 10));
    EXPECT_TRUE(rig.scene.undoHistory.records.empty());

    rig.scene.setEnvironment(dir.file("missing.y3d"));
    EXPECT_FALSE(rig.scene.environmentShown);
    // Removing an environment when none is shown must do no harm.
    rig.scene.removeEnvironment();
    EXPECT_FALSE(rig.scene.environmentShown);
}

// A kit environment that cannot be read names itself in the message and keeps what was shown:
// the build plate, or the environment chosen before it.
TEST_F(scene_import, anUnreadableEnvironmentIsNamedAndKeepsWhatWasShown)
{
    // A second rig builds the sample, so the exported box never enters the scene under test.
    scenetest::SceneRig maker;
    maker.addBox({ 20, 2, 20 });
    std::string author = "me@example.com";
    ASSERT_TRUE(Y3Dfile().Y3Dexport(dir.file("Meadow.y3e"), &maker.scene, false, 1, author, 0));
    std::string whole;
    {
        // The file is read back in binary mode, because a text mode could change bytes on some
        // platforms and spoil the cut made below.
        std::ifstream in(dir.file("Meadow.y3e"), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The cut case keeps 40 bytes. This makes sure that it really is a shortened file and not the
    // whole one.
    ASSERT_GT(whole.size(), 64u);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases are a file of only three bytes, plain text under the right extension, and the
    // start of a valid export.
    const Case cases[] = {
        { "Three.y3e", "Y3D" },
        { "Text.y3e", "environment Beach" },
        { "Cut.y3e", whole.substr(0, 40) },
    };
    for (bool shownBefore : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shownBefore ? " over an environment" : " over the plate"));
            // Every case starts from the bare plate, so nothing shown by the case before it can
            // carry over.
            rig.scene.removeEnvironment();
            if (shownBefore) {
                rig.scene.setEnvironment(dir.file("Meadow.y3e"));
                ASSERT_TRUE(rig.scene.environmentShown);
            }
            // The valid environment must load without an alert. This also empties the list, so the
            // single record expected below belongs to the damaged file.
            ASSERT_TRUE(gfx::AlertSink::takeRecords().empty());
            const size_t modelsBefore = rig.scene.environment.children.size();

            rig.scene.setEnvironment(dir.write(c.name, c.bytes));
            EXPECT_EQ(rig.scene.environmentShown, shownBefore);
            // The flag alone would miss a failed load that emptied the shown environment or added
            // half-read models to it, so the children are counted too.
            EXPECT_EQ(rig.scene.environment.children.size(), modelsBefore);
            const auto records = gfx::AlertSink::takeRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_NE(records[0].message.find(c.name), std::string::npos) << records[0].message;
            // A leftover %1 would mean that the file name was not filled into the message text.
            EXPECT_EQ(records[0].message.find("%1"), std::string::npos) << records[0].message;
        }
    }
}

}  // namespace
