// Editing tools on a scene (footprints of cut pieces need the GL context): tool names and hint cards,
// sculpt strokes as single undo steps, the knife's plane cut into capped models checked by admesh,
// the stretch tool's commit and cancel, the primitive shapes and text of the tool bar.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A main screen that shows hint cards when the user wants them.
class HintScreen : public scenetest::RecordingScreen {
public:
    // Tests clear this to play a user who has switched hint cards off.
    bool showToolInfo = true;
    bool showToolInfoNotification(const std::string& name) override
    {
        // A refusal is not recorded in calls; it shows only through what setTool does next, which
        // is to remove the card.
        if (!showToolInfo)
            return false;
        calls.push_back("showToolInfo " + name);
        return true;
    }
};

// Everything of the model list that a restore must bring back.
struct ListState {
    // Together with the flags this catches preview pieces that were hidden but left in the list.
    // Meshes are compared by index only, so a change to the vertices in the pool would not show
    // here.
    size_t count = 0;
    std::vector<int> meshes;
    std::vector<int> selected;
    std::vector<int> deleted;
    std::vector<CIwFMat> matrices;
    bool operator==(const ListState&) const = default;
};

// Fixture for the tool tests: a rig scene that reports to a HintScreen, a temporary folder for
// exported files, and helpers that look at the model list. The list also holds deleted models, so
// tests take their indexes from shown() and pass them to model().
class scene_tools : public t3dtest::GlTest {
protected:
    scene_tools() { rig.scene.screen = &screen; }

    SR3DsceneModel& model(size_t i) { return rig.scene.models.models[i]; }
    // Indexes of the visible models, in list order. A cut appends its pieces near side first, so
    // in the cut tests parts[0] is the side against the normal and parts[1] the side along it.
    std::vector<size_t> shown() const
    {
        std::vector<size_t> out;
        for (size_t i = 0; i < rig.scene.models.models.size(); ++i)
            if (rig.scene.models.models[i].isShown())
                out.push_back(i);
        return out;
    }
    ListState state() const
    {
        ListState s;
        s.count = rig.scene.models.models.size();
        for (const SR3DsceneModel& m : rig.scene.models.models) {
            s.meshes.push_back(m.meshIndex);
            s.selected.push_back(m.selected);
            s.deleted.push_back(m.deleted);
            s.matrices.push_back(m.modelMatrix);
        }
        return s;
    }
    // The shown models written to one STL file each, checked by admesh; returns their volumes.
    void admeshVolumes(std::vector<double>& volumes)
    {
        // A skip or a fatal failure here returns only from this helper, so callers check
        // HasFatalFailure() and IsSkipped() before they index the volumes.
        if (!t3dtest::haveProgram("admesh"))
            T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
        for (const size_t i : shown()) {
            // With true, exportSTL writes the selection, so each model is selected alone. This
            // overwrites the selection, so checks on it must come before the call.
            rig.scene.models.clearSelections();
            model(i).selected = 1;
            const std::string stl = dir.file("part" + std::to_string(i) + ".stl");
            EXPECT_TRUE(rig.scene.exportSTL(stl, true));
            const std::string report = t3dtest::runAdmesh(stl);
            SCOPED_TRACE(report);
            // One part with nothing added, reversed or fixed means that admesh found the surface
            // closed and evenly oriented as it was written, so the volume it reports can be relied
            // on.
            EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), 1.0);
            EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0);
            EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets added"), 0.0);
            EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets reversed"), 0.0);
            EXPECT_EQ(t3dtest::admeshStatistic(report, "Edges fixed"), 0.0);
            volumes.push_back(t3dtest::admeshStatistic(report, "Volume"));
        }
    }
    // A cut through the middle of a cube of edge 20 standing on the bed, as a stretch.
    void startStretch(CIwFVec3 normal = { 0, 1, 0 }, CIwFVec3 point = { 0, 10, 0 })
    {
        rig.addBox({ 10, 10, 10 });
        // The tool has to be set before split, which uses it to choose between a finished knife
        // cut and a stretch preview.
        rig.scene.tool = SRscene::TOOL_STRETCHING;
        ASSERT_TRUE(rig.scene.split(normal, point));
        ASSERT_EQ(rig.scene.tool, SRscene::TOOL_STRETCHING);
    }

    // Declared before the rig, so it is destroyed after it and the scene's screen pointer stays
    // valid for the scene's whole life.
    HintScreen screen;
    scenetest::SceneRig rig;
    t3dtest::TempDir dir;
    gfx::ScopedAlertScript alerts;
};

// ---- tools ----

TEST_F(scene_tools, toolNamesCoverTheNineTools)
{
    // Indexed by tool number. Both ends of the range have no name, and two neighbouring numbers
    // share "stretch", because drawing the line and moving the side are separate tool values.
    const char* const names[] = { nullptr, "align", "mirror", "support", "sculpt", "knife",
                                  "stretch", "stretch", "dice", "boolean", nullptr };
    for (int t = 0; t <= 10; ++t) {
        rig.scene.tool = t;
        const char* name = rig.scene.getToolName();
        if (!names[t])
            EXPECT_EQ(name, nullptr) << t;
        else
            EXPECT_STREQ(name, names[t]) << t;
    }
}

TEST_F(scene_tools, choosingAToolShowsItsHintOnceOrRemovesTheCard)
{
    rig.scene.setTool(SRscene::TOOL_SCULPT, true);
    rig.scene.setTool(SRscene::TOOL_SCULPT, true);
    // Two identical choices leave one entry: choosing the tool that is already active does not
    // show the card again.
    EXPECT_EQ(screen.calls, std::vector<std::string>({ "showToolInfo sculpt" }));
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SCULPT);
    // Hints switched off: any choice removes a card; the default tool resets the tool bar first.
    screen.calls.clear();
    screen.showToolInfo = false;
    rig.scene.setTool(SRscene::TOOL_KNIFE, true);
    rig.scene.setTool(SRscene::TOOL_SELECT, true);
    EXPECT_EQ(screen.calls, std::vector<std::string>({ "hideToolInfoNotification", "setDefaultTool",
                                                       "hideToolInfoNotification" }));
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
}

// ---- sculpting ----

class scene_tools_sculpt : public scene_tools {
protected:
    // A finely divided cube of edge 20 with the touch record on a top triangle near (x, 20, 0).
    void touchTop(float x)
    {
        // The cube is built on the first call only. Later calls keep the mesh as it is and just
        // refresh the touch record, so a test can undo a stroke and touch the same cube again.
        if (rig.scene.models.models.empty()) {
            rig.pool.appendMesh(SR3Dshapes::cuboid({ 0, 10, 0 }, { 10, 10, 10 }, 20, 0xff808080, false));
            SR3DsceneModel m(unsigned(rig.pool.meshList.size() - 1), &rig.pool);
            m.selected = 1;
            rig.scene.models.append(m);
        }
        const SR3Dmesh& mesh = rig.pool.meshList.back();
        touchObject& t = rig.scene.touchRecord;
        float best = 1e9f;
        // Walks the index list three at a time and keeps the top triangle whose centre is nearest
        // to (x, 0) on the plane, measured as |dx| + |dz|.
        for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            const CIwFVec3 a = mesh.verts[mesh.indices[k]], b = mesh.verts[mesh.indices[k + 1]],
                           c = mesh.verts[mesh.indices[k + 2]];
            // All three corners must lie at the top, y = 20 within 0.01; a side triangle has at
            // least one corner lower down.
            if (a.y < 19.99f || b.y < 19.99f || c.y < 19.99f)
                continue;
            const CIwFVec3 centre = (a + b + c) * (1.0f / 3.0f);
            const float d = std::fabs(centre.x - x) + std::fabs(centre.z);
            if (d < best) {
                best = d;
                t.corners[0] = a;
                t.corners[1] = b;
                t.corners[2] = c;
                // This is the vertex number stored at position k, not k itself.
                t.firstVertex = int32_t(mesh.indices[k]);
            }
        }
        // The rest of the record is filled in by hand because no picking pass runs here. The id
        // 256 is the one picking gives for the model at index 0.
        t.modelIndex = 0;
        t.partIndex = uint32_t(rig.pool.meshList.size() - 1);
        t.normal = CIwFVec3(0, 1, 0);
        t.matrix = rig.scene.models.models[0].modelMatrix;
        t.modelKind = 0;
        rig.scene.touchId = 256;
    }
    float top() const
    {
        // Starts far below the mesh so that the first vertex replaces it. The height is read from
        // the pool's last mesh, in the mesh's own coordinates.
        float y = -1e9f;
        for (const CIwFVec3& v : rig.pool.meshList.back().verts)
            y = std::max(y, v.y);
        return y;
    }
};

TEST_F(scene_tools_sculpt, aStrokeIsOneUndoStepThatRestoresEveryVertex)
{
    touchTop(0);
    // A copy, since the stroke moves the vertices in the pool itself.
    const std::vector<CIwFVec3> before = rig.pool.meshList.back().verts;
    rig.scene.brushStrength = 0.05f;
    rig.scene.sculptStart(0);
    for (int i = 0; i < 4; ++i)
        rig.scene.sculpt(false);
    rig.scene.sculptFinish();
    // The untouched top is at 20, so the four dabs must raise it by more than 1.
    EXPECT_GT(top(), 21.0f);
    // -1 means that no stroke is running.
    EXPECT_EQ(rig.scene.sculptMesh, -1);
    EXPECT_EQ(rig.scene.undoHistory.cursor, 1);
    EXPECT_GT(rig.scene.models.models[0].box.max.y, 21.0f) << "the model's bounds follow the stroke";
    rig.scene.undo();
    // The comparison is exact, so undo has to put back the stored positions; moving the vertices
    // back by the opposite amount could leave rounding errors.
    EXPECT_EQ(rig.pool.meshList.back().verts, before);
    EXPECT_FALSE(rig.scene.undoHistory.canUndo());
}

TEST_F(scene_tools_sculpt, invertPullsInByWhatAPushMovesOut)
{
    touchTop(0);
    rig.scene.sculptStart(0);
    rig.scene.sculpt(false);
    const float pushed = top() - 20.0f;
    rig.scene.sculptFinish();
    // Undo flattens the top again, so the pull starts from the same surface as the push did.
    rig.scene.undo();
    touchTop(0);
    rig.scene.sculptStart(0);
    rig.scene.sculpt(true);
    rig.scene.sculptFinish();
    // top() cannot measure a dent, because the surface around it stays at 20. The lowest vertex on
    // the centre axis is taken instead, and y > 10 leaves out the one on the bottom face.
    float lowest = 1e9f;
    for (const CIwFVec3& v : rig.pool.meshList.back().verts)
        if (std::fabs(v.x) < 0.01f && std::fabs(v.z) < 0.01f && v.y > 10)
            lowest = std::min(lowest, v.y);
    EXPECT_GT(pushed, 0.0f);
    EXPECT_NEAR(20.0f - lowest, pushed, 1e-4f);
}

TEST_F(scene_tools_sculpt, mirroredBrushAlsoMovesTheOtherSide)
{
    touchTop(5);
    // Around x = 5 a radius of 3 reaches from 2 to 8, so the brush alone cannot touch the left
    // half; a rise there must come from the mirroring.
    rig.scene.brushRadius = 3.0f;
    rig.scene.brushMirrored = true;
    rig.scene.sculptStart(0);
    rig.scene.sculpt(false);
    rig.scene.sculptFinish();
    // Both start at the untouched height, so lower vertices on the sides and bottom do not count.
    // The bands from 3 to 7 on either side are centred on the two brush positions.
    float left = 20.0f, right = 20.0f;
    for (const CIwFVec3& v : rig.pool.meshList.back().verts) {
        if (v.x < -3.0f && v.x > -7.0f)
            left = std::max(left, v.y);
        if (v.x > 3.0f && v.x < 7.0f)
            right = std::max(right, v.y);
    }
    EXPECT_GT(left, 20.0f);
    EXPECT_NEAR(left, right, 1e-4f);
}

TEST_F(scene_tools_sculpt, zeroBrushRadiusIsRefusedAndMovesNothing)
{
    touchTop(0);
    EXPECT_FALSE(rig.scene.setBrushRadius(0.0f));
    EXPECT_FALSE(rig.scene.setBrushRadius(-1.0f));
    EXPECT_EQ(rig.scene.brushRadius, 10.0f);
    EXPECT_TRUE(rig.scene.setBrushRadius(4.0f));
    const std::vector<CIwFVec3> before = rig.pool.meshList.back().verts;
    // Written to the field directly to get past the setter's refusal, so that the stroke itself
    // has to cope with a zero radius.
    rig.scene.brushRadius = 0.0f;
    rig.scene.sculptStart(0);
    rig.scene.sculpt(false);
    rig.scene.sculptFinish();
    EXPECT_EQ(rig.pool.meshList.back().verts, before);
    EXPECT_EQ(rig.scene.undoHistory.cursor, 0) << "an empty stroke records nothing";
}

TEST_F(scene_tools_sculpt, noStrokeOnTextOrWhileModelsAreDragged)
{
    touchTop(0);
    const std::vector<CIwFVec3> before = rig.pool.meshList.back().verts;
    rig.scene.touchRecord.modelKind = SR3DsceneModel::TYPE_TEXT;
    rig.scene.sculptStart(0);
    EXPECT_EQ(rig.scene.sculptMesh, -1);
    // With no stroke started, this call must leave the mesh alone.
    rig.scene.sculpt(false);
    rig.scene.touchRecord.modelKind = 0;
    rig.scene.sculptStart(0);
    // Raised only after the stroke has begun, so it is sculpt, not sculptStart, that has to
    // respect the drag.
    rig.scene.draggingModels = true;
    rig.scene.sculpt(false);
    rig.scene.draggingModels = false;
    rig.scene.sculptFinish();
    EXPECT_EQ(rig.pool.meshList.back().verts, before);
}

// ---- the knife ----

TEST_F(scene_tools, cubeCutGivesTwoCappedModelsInOneUndoStep)
{
    rig.addBox({ 10, 10, 10 });
    // The tool is not the stretch tool here, so split makes the cut final at once. The plane x = 0
    // halves a cube that spans -10 to 10.
    ASSERT_TRUE(rig.scene.split(CIwFVec3(1, 0, 0), CIwFVec3(0, 0, 0)));
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 2u);
    // The side against the normal stays selected, the other does not.
    EXPECT_TRUE(model(parts[0]).selected);
    EXPECT_FALSE(model(parts[1]).selected);
    EXPECT_NEAR(model(parts[0]).box.max.x, 0.0f, 1e-4f);
    EXPECT_NEAR(model(parts[1]).box.min.x, 0.0f, 1e-4f);
    EXPECT_EQ(rig.scene.undoHistory.cursor, 1);
    // The original stays at index 0, merely flagged as deleted, which is how undo can bring it
    // back in place.
    EXPECT_TRUE(model(0).deleted);
    std::vector<double> volumes;
    admeshVolumes(volumes);
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_EQ(volumes.size(), 2u);
    // The whole cube is 20 * 20 * 20 = 8000, so each half is 4000. The figures hold only if both
    // cut faces are capped.
    EXPECT_NEAR(volumes[0], 4000.0, 0.5);
    EXPECT_NEAR(volumes[0] + volumes[1], 8000.0, 0.5);
    // One undo brings the cube back, selected.
    rig.scene.undo();
    ASSERT_EQ(shown(), std::vector<size_t>({ 0 }));
    EXPECT_TRUE(model(0).selected);
    EXPECT_FALSE(rig.scene.undoHistory.canUndo());
}

TEST_F(scene_tools, planeThatMissesTheSelectionChangesNothing)
{
    rig.addBox({ 10, 10, 10 });
    const ListState before = state();
    // The cube ends at x = 10, so a plane at 30 passes beside it.
    EXPECT_FALSE(rig.scene.split(CIwFVec3(1, 0, 0), CIwFVec3(30, 0, 0)));
    EXPECT_TRUE(state() == before);
    EXPECT_FALSE(rig.scene.undoHistory.canUndo());
}

TEST_F(scene_tools, twoCubesCutThroughOneGroupTheNearSide)
{
    // This cube spans -35 to -15 and lies wholly on the near side; the second spans -10 to 10 and
    // is halved.
    rig.addBox({ 10, 10, 10 }, { -25, 0, 0 });
    rig.addBox({ 10, 10, 10 }, { 0, 0, 0 });
    ASSERT_TRUE(rig.scene.split(CIwFVec3(1, 0, 0), CIwFVec3(0, 0, 0)));
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 2u);
    // The near side: the untouched cube and one half in a group; the far side: the other half.
    EXPECT_TRUE(model(parts[0]).isGroup());
    EXPECT_EQ(model(parts[0]).children.size(), 2u);
    EXPECT_NEAR(model(parts[0]).box.min.x, -35.0f, 1e-4f);
    EXPECT_FALSE(model(parts[1]).isGroup());
    EXPECT_NEAR(model(parts[1]).box.max.x, 10.0f, 1e-4f);
}

TEST_F(scene_tools, groupCutKeepsTheGroupsPlacementOnBothSides)
{
    rig.addBox({ 5, 5, 5 }, { -5, 0, 0 });
    rig.addBox({ 5, 5, 5 }, { 5, 0, 0 });
    rig.scene.group();
    SR3DsceneModel& group = rig.scene.models.models.back();
    // The shift goes into the group's own matrix and leaves the children's alone. Because the
    // matrix is changed directly, the bounds must be recalculated before the cut.
    group.modelMatrix.t += CIwFVec3(0, 0, 30);
    group.calcBounds(&rig.pool, CIwFMat::g_Identity);
    // The plane is given in scene coordinates. At z = 30 it passes through the middle of both
    // children, which span 25 to 35, so each side receives two halves.
    ASSERT_TRUE(rig.scene.split(CIwFVec3(0, 0, 1), CIwFVec3(0, 0, 30)));
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 2u);
    for (const size_t p : parts) {
        EXPECT_TRUE(model(p).isGroup());
        EXPECT_EQ(model(p).children.size(), 2u);
        EXPECT_EQ(model(p).modelMatrix.t, CIwFVec3(0, 0, 30));
    }
    EXPECT_NEAR(model(parts[0]).box.max.z, 30.0f, 1e-4f);
    EXPECT_NEAR(model(parts[1]).box.min.z, 30.0f, 1e-4f);
}

TEST_F(scene_tools, textCutBetweenLettersGivesTwoGroupsOfWholeLetters)
{
    FontFileRef font;
    font.name = "DejaVu Sans";
    font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    rig.scene.createText3D("II", 0, &font);
    ASSERT_EQ(shown().size(), 1u);
    // Copied because the split changes the model list, while the values read here are needed as
    // they were before.
    const SR3DsceneModel text = rig.scene.models.models.back();
    ASSERT_TRUE(text.isText());
    ASSERT_EQ(text.text.letters.size(), 2u);
    const size_t poolBefore = rig.pool.meshList.size();
    // Between the two letters, in the model's own x.
    const float middle = text.box.centre().x;
    ASSERT_TRUE(rig.scene.split(CIwFVec3(1, 0, 0), CIwFVec3(middle, 0, 0)));
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 2u);
    for (const size_t p : parts) {
        EXPECT_TRUE(model(p).isGroup());
        EXPECT_EQ(model(p).children.size(), 1u);
    }
    EXPECT_EQ(rig.pool.meshList.size(), poolBefore + 2) << "one pool copy per whole letter";
}

// ---- the stretch tool ----

TEST_F(scene_tools, stretchByTenGivesOneClosedModelOfHeightThirty)
{
    startStretch();
    const std::vector<size_t> preview = shown();
    // A stretch preview is a single shown model, unlike the two that a knife cut leaves.
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_TRUE(model(0).deleted);
    rig.scene.stretchGeometry.setDistance(10);
    // false commits the stretch and true cancels it.
    rig.scene.stretch(false);
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 1u);
    const SR3DsceneModel& result = model(parts[0]);
    // The preview draws through display objects; the committed result must be an ordinary mesh
    // without one.
    EXPECT_FALSE(result.displayObject);
    EXPECT_TRUE(result.selected);
    EXPECT_NEAR(result.box.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(result.box.max.y, 30.0f, 1e-4f);
    // The cut and the stretch count as one undo step together.
    EXPECT_EQ(rig.scene.undoHistory.cursor, 1);
    std::vector<double> volumes;
    admeshVolumes(volumes);
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_EQ(volumes.size(), 1u);
    // The cross-section of 20 * 20 times the new height of 30 gives 12000.
    EXPECT_NEAR(volumes[0], 12000.0, 0.5);
    rig.scene.undo();
    EXPECT_EQ(shown(), std::vector<size_t>({ 0 }));
    EXPECT_NEAR(model(0).box.max.y, 20.0f, 1e-4f);
}

TEST_F(scene_tools, negativeStretchMovesTheNearSideDown)
{
    startStretch();
    rig.scene.stretchGeometry.setDistance(-10);
    rig.scene.stretch(false);
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 1u);
    // The side against the normal goes down from 0 to -10 while the top stays at 20, so the height
    // is again 30.
    EXPECT_NEAR(model(parts[0]).box.min.y, -10.0f, 1e-4f);
    EXPECT_NEAR(model(parts[0]).box.max.y, 20.0f, 1e-4f);
}

TEST_F(scene_tools, sidewaysStretchOfAScaledModelMovesByTheWorldDistance)
{
    rig.addBox({ 5, 5, 5 });
    // Half sizes of 5 scaled by 2 give an edge of 20. The bounds are refreshed because the cut
    // below takes its point from them.
    model(0).Scale(CIwFVec3(2, 2, 2));
    model(0).calcBounds(&rig.pool, CIwFMat::g_Identity);
    rig.scene.tool = SRscene::TOOL_STRETCHING;
    ASSERT_TRUE(rig.scene.split(CIwFVec3(1, 0, 0), model(0).box.centre()));
    rig.scene.stretchGeometry.setDistance(6);
    rig.scene.stretch(false);
    const std::vector<size_t> parts = shown();
    ASSERT_EQ(parts.size(), 1u);
    const bbox3d& box = model(parts[0]).box;
    // The deleted original keeps its box, so it still supplies the old width: 20 + 6 = 26. A
    // distance applied in the model's scaled space would give 32 instead.
    EXPECT_NEAR(box.max.x - box.min.x, model(0).box.max.x - model(0).box.min.x + 6.0f, 1e-3f);
}

TEST_F(scene_tools, escapeAndZeroDistanceRestoreTheSceneExactly)
{
    // The first pass cancels after a real move of 7; the second commits with the distance still at
    // zero. Both must end in the same restored scene.
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel);
        rig.scene.models.clearModels();
        rig.scene.undoHistory.undoReset();
        // An unselected bystander, to show that models outside the cut come through unchanged as
        // well.
        rig.addBox({ 10, 10, 10 }, { 30, 0, 0 }, false);
        rig.addBox({ 10, 10, 10 });
        const ListState before = state();
        rig.scene.tool = SRscene::TOOL_STRETCHING;
        ASSERT_TRUE(rig.scene.split(CIwFVec3(0, 1, 0), CIwFVec3(0, 10, 0)));
        if (cancel)
            rig.scene.stretchGeometry.setDistance(7);
        rig.scene.stretch(cancel);
        // The state includes the model count, so the preview's pieces have to leave the list
        // altogether; flagging them deleted would not be enough.
        EXPECT_TRUE(state() == before);
        EXPECT_FALSE(rig.scene.undoHistory.canUndo());
        EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
        EXPECT_TRUE(rig.scene.splitPlane->hidden);
    }
}

TEST_F(scene_tools, stretchCutThatMissesEndsTheToolAtOnce)
{
    rig.addBox({ 10, 10, 10 });
    const ListState before = state();
    rig.scene.tool = SRscene::TOOL_STRETCHING;
    // The plane at y = 50 is above the cube's top at 20. With no preview to drag, the failed cut
    // must also put the tool back to select.
    EXPECT_FALSE(rig.scene.split(CIwFVec3(0, 1, 0), CIwFVec3(0, 50, 0)));
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
    EXPECT_TRUE(state() == before);
}

TEST_F(scene_tools, choosingAnotherToolCommitsTheRunningStretch)
{
    startStretch();
    // Increments add up: 5 + 5 = 10 takes the top from 20 to 30.
    rig.scene.stretchGeometry.incrementDistance(5);
    rig.scene.stretchGeometry.incrementDistance(5);
    rig.scene.setTool(SRscene::TOOL_SELECT, true);
    EXPECT_EQ(rig.scene.undoHistory.cursor, 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NEAR(model(shown()[0]).box.max.y, 30.0f, 1e-4f);
}

TEST_F(scene_tools, writersCommitARunningStretchFirst)
{
    // Saved or exported mid-stretch, the file holds the stretched model, not the preview's halves.
    startStretch();
    // No explicit commit follows; the export below has to make it by itself.
    rig.scene.stretchGeometry.setDistance(10);
    const std::string stl = dir.file("stretched.stl");
    ASSERT_TRUE(rig.scene.exportSTL(stl, false));
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
    EXPECT_EQ(rig.scene.undoHistory.cursor, 1);
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const std::string report = t3dtest::runAdmesh(stl);
    EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), 12000.0, 0.5) << report;
    // Entering print mode packs the committed models onto the beds.
    rig.scene.undo();
    startStretch();
    rig.scene.stretchGeometry.setDistance(10);
    EXPECT_EQ(rig.scene.packModelsInToBeds(), 1u);
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
    EXPECT_NEAR(model(shown()[0]).box.max.y, 30.0f, 1e-4f);
    // The native scene file's writer does the same through the scene's own hook.
    rig.scene.undo();
    startStretch();
    rig.scene.stretchGeometry.setDistance(4);
    rig.scene.finishEditing();
    EXPECT_EQ(rig.scene.tool, SRscene::TOOL_SELECT);
    // The cube's 20 plus the stretch of 4.
    EXPECT_NEAR(model(shown()[0]).box.max.y, 24.0f, 1e-4f);
}

TEST_F(scene_tools, stretchStripFollowsTheDistance)
{
    startStretch();
    const size_t group = shown()[0];
    ASSERT_TRUE(model(group).isGroup());
    ASSERT_EQ(model(group).children.size(), 1u);
    // The cast gives null when the child draws through some other display object, and the
    // assertion below then stops the test.
    auto* preview = dynamic_cast<StretchToolMeshDisplayObject*>(model(group).children[0].displayObject.get());
    ASSERT_NE(preview, nullptr);
    // A square section: at least four edges, six strip vertices each.
    ASSERT_GE(preview->stripPositions.size(), 24u);
    EXPECT_EQ(preview->stripIndices.size(), preview->stripPositions.size());
    rig.scene.stretchGeometry.setDistance(10);
    preview->placeFarEnds(CIwFVec3(0, -10, 0));
    // With a edges there are 6a positions, and entry 3a + 3k must be entry 2k moved by the offset.
    // For a square section a is 4, so entry 12 follows entry 0 and entry 15 follows entry 2.
    const size_t a = preview->stripPositions.size() / 6;
    for (size_t k = 0; k < a; ++k)
        EXPECT_EQ(preview->stripPositions[3 * a + 3 * k], preview->stripPositions[2 * k] + CIwFVec3(0, -10, 0));
}

TEST_F(scene_tools, arrowTurnsTheShapesYAxisOntoTheNormal)
{
    StretchToolGeometry& g = rig.scene.stretchGeometry;
    g.setPlane({ 0, 1, 0 });
    EXPECT_EQ(g.arrowRotation(), CIwFMat::scaling({ 5, 5, 5 }));
    g.setPlane({ 0, -1, 0 });
    // Opposite directions have no single rotation axis, as their cross product is zero, so this
    // case is expected as a plain scaling by -5.
    EXPECT_EQ(g.arrowRotation(), CIwFMat::scaling({ -5, -5, -5 }));
    g.setPlane({ 1, 0, 0 });
    // Row 1 is where the shape's y axis ends up: along the normal, with the arrow's scale of 5 as
    // its length.
    const CIwFVec3 y = g.arrowRotation().GetRow(1);
    EXPECT_NEAR(y.x, 5.0f, 1e-5f);
    EXPECT_NEAR(y.y, 0.0f, 1e-5f);
}

// ---- shapes and text of the tool bar ----

TEST_F(scene_tools, theTenPrimitivesEachAddOneSelectedModel)
{
    const char* const buttons[] = { "cubeButton",   "coneButton",   "cylinderButton", "domeButton", "pyramidButton",
                                    "sphereButton", "tconeButton",  "torusButton",    "tubeButton", "wedgeButton" };
    int steps = 0;
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        const size_t count = rig.scene.models.models.size();
        ASSERT_TRUE(rig.scene.addPrimitive(button));
        ASSERT_EQ(rig.scene.models.models.size(), count + 1);
        const SR3DsceneModel& added = rig.scene.models.models.back();
        EXPECT_TRUE(added.selected);
        EXPECT_EQ(rig.pool.meshList[size_t(added.meshIndex)].material.ambient, rig.scene.createColour);
        EXPECT_GT(added.box.max.y - added.box.min.y, 9.0f);
        // The expected cursor rises with each button, so every shape must record exactly one undo
        // step.
        EXPECT_EQ(rig.scene.undoHistory.cursor, ++steps);
    }
    // Names have to match in full: an unknown button and a shape name without its Button ending
    // are both refused.
    EXPECT_FALSE(rig.scene.addPrimitive("wormButton"));
    EXPECT_FALSE(rig.scene.addPrimitive("cube"));
}

}  // namespace
