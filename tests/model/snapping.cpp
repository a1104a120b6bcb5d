// Connector pairing, mating and bookkeeping of the model list, drawn through the draw recorder
// (no GL context needed: the GL calls are harmless without one).
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "graphics/CIwMaterial.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"
#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"

namespace {

constexpr unsigned kRed = 0xff0000ff;
constexpr unsigned kBlue = 0xffff0000;

snapPoint connector(CIwFVec3 at, int kind = snapPoint::KIND_SNAP, unsigned colour = kRed)
{
    snapPoint p;
    p.frame.origin = at;
    p.kind = kind;
    p.colour = colour;
    p.createUniqueID();
    return p;
}

void expectSameMatrix(const CIwFMat& a, const CIwFMat& b, float tolerance = 1e-4f)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
    EXPECT_NEAR(a.t.x, b.t.x, tolerance);
    EXPECT_NEAR(a.t.y, b.t.y, tolerance);
    EXPECT_NEAR(a.t.z, b.t.z, tolerance);
}

class model_snapping : public ::testing::Test {
protected:
    void SetUp() override { pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 })); }

    // Appends a group of one cube at `at` carrying the connectors; returns its position.
    int addGroup(CIwFVec3 at, std::vector<snapPoint> points, bool selected)
    {
        SR3DsceneModel part(0, &pool);
        SR3DsceneModel group;
        group.newGroup(part, -1);
        group.snapPoints = std::move(points);
        group.Translate(at);
        group.selected = selected;
        list.models.push_back(group);
        return int(list.models.size()) - 1;
    }
    snapPoint& pointOf(int model, int index = 0) { return list.models[size_t(model)].snapPoints[size_t(index)]; }

    // One frame of a drag: gathers the connectors in screen space (the view maps x, y straight
    // to the screen) and returns what was drawn.
    std::vector<gfx::RecordedDraw> drag(float viewScale = 1.0f)
    {
        gfx::ScopedDrawRecording recording;
        CIwFMat view;
        list.renderSnapPoints(&pool, view, viewScale, true, { 0, 0 }, true, moving, target, material.get(), true,
                              true);
        return recording.take();
    }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    snapPoint moving, target;
    std::shared_ptr<CIwMaterial> material = std::make_shared<CIwMaterial>();
};

}  // namespace

TEST(model_snapping_pairing, ruleTable)
{
    enum { N = snapPoint::KIND_NONE, S = snapPoint::KIND_SNAP, W = snapPoint::KIND_WELD, B = snapPoint::KIND_BODY,
           U = snapPoint::KIND_UP };
    struct Case {
        int moving, fixed;
        unsigned selected;
        bool fixedMated, sameColour, allowed;
    };
    const Case cases[] = {
        { S, S, 1, false, false, false },  // colours differ
        { S, S, 1, false, true, true },
        { S, S, 1, true, true, false },    // a mated snap connector takes no second snap
        { N, S, 1, true, true, true },     // ... but a plain one
        { B, N, 1, false, true, false },   // a moving body connector pairs with nothing
        { N, B, 1, false, true, true },
        { S, B, 3, false, true, true },
        { U, B, 1, false, true, true },
        { W, B, 1, false, true, true },
        { W, B, 2, false, true, false },   // weld only while a single model is dragged
        { W, N, 1, false, true, true },
        { W, N, 2, false, true, false },
        { N, W, 2, false, true, false },
        { W, W, 1, false, true, false },
        { S, W, 1, false, true, false },
        { W, S, 1, false, true, true },
        { 9, 9, 1, true, true, true },     // unknown kinds behave as plain ones
        { 9, B, 4, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moving << " onto " << c.fixed << " with " << c.selected);
        snapPoint m = connector({}, c.moving), f = connector({}, c.fixed, c.sameColour ? kRed : kBlue);
        if (c.fixedMated)
            f.partnerId = "someone";
        EXPECT_EQ(SR3DsceneModelGroup::snapPairAllowed(m, f, c.selected), c.allowed);
    }
}

TEST_F(model_snapping, dragPairsTheNearestCompatibleConnectorsAndMatesThem)
{
    // The fixed connector faces +x, turned a quarter about z; the moving one faces +y.
    snapPoint fixedPoint = connector({ 0, 0.5f, 0 });
    fixedPoint.frame.direction = { 1, 0, 0 };
    fixedPoint.frame.axis1 = { 0, -1, 0 };
    fixedPoint.frame.axis2 = { 0, 0, 1 };
    const int a = addGroup({ 0, 0, 0 }, { connector({ 0, 1, 0 }) }, true);
    const int b = addGroup({ 30, 0, 0 }, { connector({ 0, 300, 0 }), fixedPoint }, false);
    const int c = addGroup({ 5, 0, 0 }, {}, true);  // dragged along, no connectors

    const auto draws = drag();
    ASSERT_EQ(target.candidateModel, b);
    EXPECT_EQ(moving.candidateModel, -(a + 2));
    EXPECT_EQ(target.uniqueId, pointOf(b, 1).uniqueId);
    EXPECT_EQ(moving.uniqueId, pointOf(a).uniqueId);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().mode, unsigned(GL_TRIANGLE_STRIP));  // the line between the pair
    EXPECT_FLOAT_EQ(material->GetColAmbient()[0], 1.0f);        // drawn in the pair's red

    const CIwFMat offsetOfC = list.models[size_t(c)].modelMatrix * list.models[size_t(a)].modelMatrix.inverse();
    list.snapSelections(moving, target, false);
    EXPECT_EQ(pointOf(a).partnerId, pointOf(b, 1).uniqueId);
    EXPECT_EQ(pointOf(b, 1).partnerId, pointOf(a).uniqueId);
    const CIwFMat movedFrame = pointOf(a).frame.asMatrix() * list.models[size_t(a)].modelMatrix;
    expectSameMatrix(movedFrame, target.frame.asMatrix() * target.worldMatrix);
    EXPECT_NEAR(movedFrame.t.x, 30.0f, 1e-4f);
    EXPECT_NEAR(movedFrame.t.y, 0.5f, 1e-4f);
    // The other selected model keeps its place relative to the mated one.
    expectSameMatrix(list.models[size_t(c)].modelMatrix, offsetOfC * list.models[size_t(a)].modelMatrix);
}

TEST_F(model_snapping, farDifferentColouredOrSameSideConnectorsAreNotReported)
{
    struct Case {
        const char* name;
        float distance;
        unsigned fixedColour;
        bool fixedSelected;
        bool reported;
    };
    const Case cases[] = {
        { "30 pixels", 30, kRed, false, true },
        { "250 pixels", 250, kRed, false, false },
        { "other colour", 3, kBlue, false, false },
        { "both moving", 3, kRed, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.models.clear();
        target.uniqueId = "kept";
        addGroup({ 0, 0, 0 }, { connector({}) }, true);
        addGroup({ c.distance, 0, 0 }, { connector({}, snapPoint::KIND_SNAP, c.fixedColour) }, c.fixedSelected);
        const auto draws = drag();
        EXPECT_EQ(target.candidateModel >= 0, c.reported);
        EXPECT_EQ(moving.candidateModel <= -2, c.reported);
        EXPECT_EQ(!draws.empty(), c.reported);
        if (!c.reported) {
            EXPECT_EQ(target.candidateModel, -1);
            EXPECT_EQ(target.uniqueId, "kept");
        }
    }
}

TEST_F(model_snapping, touchingPairFillsTheSlotsWithoutDrawing)
{
    addGroup({ 0, 0, 0 }, { connector({}) }, true);
    addGroup({ 0.5f, 0, 0 }, { connector({}) }, false);
    EXPECT_TRUE(drag().empty());
    EXPECT_EQ(target.candidateModel, 1);
    // A larger view scale widens the reporting distance.
    list.models[1].Translate({ 300, 0, 0 });
    drag(2.0f);
    EXPECT_EQ(target.candidateModel, 1);
}

TEST_F(model_snapping, ownConnectorsOfTopLevelMeshModelsAreNeitherDrawnNorGathered)
{
    addGroup({ 0, 0, 0 }, { connector({}) }, true);
    SR3DsceneModel mesh(0, &pool);
    mesh.snapPoints = { connector({ 3, 0, 0 }) };
    list.models.push_back(mesh);
    drag();
    EXPECT_EQ(target.candidateModel, -1);
    // Below a group, a mesh child ends the walk as well; a text child is gathered.
    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    text.snapPoints = { connector({ 3, 0, 0 }) };
    std::vector<SR3DsceneModel> parts { mesh, text };
    list.models[1].newGroup(parts, -1);
    list.models[1].snapPoints.clear();
    drag();
    EXPECT_EQ(target.candidateModel, 1);
    EXPECT_EQ(target.uniqueId, parts[1].snapPoints[0].uniqueId);
}

TEST_F(model_snapping, flippedPairMatesFacingEachOther)
{
    snapPoint m = connector({ 0, 0, 0 });
    m.flip = true;
    snapPoint t = connector({ 0, 2, 0 });
    t.flip = true;
    addGroup({ 10, 0, 0 }, { m }, true);
    addGroup({ 0, 0, 0 }, { t }, false);
    drag();
    ASSERT_EQ(target.candidateModel, 1);
    list.snapSelections(moving, target, true);
    const CIwFMat& placed = list.models[0].modelMatrix;
    const CIwFVec3 dir = placed.RotateVec(m.frame.direction);
    EXPECT_NEAR(dir.y, -1.0f, 1e-5f);
    const CIwFVec3 origin = placed.TransformVec(m.frame.origin);
    EXPECT_NEAR(origin.y, 2.0f, 1e-5f);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
}

TEST_F(model_snapping, matingStopsWhenAConnectorIsGone)
{
    addGroup({ 10, 0, 0 }, { connector({}) }, true);
    addGroup({ 0, 0, 0 }, { connector({}) }, false);
    drag();
    list.models[1].visible = 0;
    const CIwFMat before = list.models[0].modelMatrix;
    list.snapSelections(moving, target, false);
    EXPECT_EQ(list.models[0].modelMatrix, before);
    EXPECT_TRUE(pointOf(0).partnerId.empty());
}

TEST_F(model_snapping, setTransformsGrowsTheBoxWithoutEmptyingIt)
{
    addGroup({ 0, 0, 0 }, {}, true);
    list.box.init();
    CIwFMat none;
    CIwFMat right = CIwFMat::translation({ 10, 0, 0 });
    list.setTransforms(none, right, false);
    list.setTransforms(none, right, false);
    EXPECT_FLOAT_EQ(list.box.min.x, 10.0f);
    EXPECT_FLOAT_EQ(list.box.max.x, 21.0f);
    // keepScale puts the model's own scale between the two.
    list.models[0].modelMatrix = CIwFMat::scaling({ 2, 2, 2 });
    CIwFMat unscale = CIwFMat::scaling({ 0.5f, 0.5f, 0.5f });
    list.setTransforms(unscale, none, true);
    EXPECT_FLOAT_EQ(list.models[0].modelMatrix.m[0][0], 2.0f);
}

TEST_F(model_snapping, pasteRelinksPairsInsideThePastedSetUnderFreshIds)
{
    snapPoint pa = connector({}), pb = connector({ 1, 0, 0 }), outside = connector({ 2, 0, 0 });
    pa.partnerId = pb.uniqueId;
    pb.partnerId = pa.uniqueId;
    snapPoint toOutside = connector({ 3, 0, 0 });
    toOutside.partnerId = outside.uniqueId;
    addGroup({ 0, 0, 0 }, { pa }, true);
    addGroup({ 5, 0, 0 }, { pb, toOutside }, true);
    addGroup({ 9, 0, 0 }, { outside }, false);
    // A child's connector is carried as it is.
    snapPoint childPoint = connector({});
    list.models[0].children[0].snapPoints = { childPoint };

    std::vector<SR3DsceneModel> clipboard;
    ASSERT_TRUE(list.copySelections(&pool, clipboard));
    ASSERT_TRUE(list.pasteSelections(clipboard, { 0, 0, 20 }));
    ASSERT_EQ(list.models.size(), 5u);
    const snapPoint& qa = pointOf(3);
    const snapPoint& qb = pointOf(4);
    EXPECT_NE(qa.uniqueId, pa.uniqueId);
    EXPECT_NE(qb.uniqueId, pb.uniqueId);
    EXPECT_EQ(qa.partnerId, qb.uniqueId);
    EXPECT_EQ(qb.partnerId, qa.uniqueId);
    EXPECT_EQ(pointOf(4, 1).partnerId, outside.uniqueId);
    EXPECT_EQ(pointOf(0).uniqueId, pa.uniqueId);  // the sources keep theirs
    EXPECT_EQ(pointOf(0).partnerId, pb.uniqueId);
    EXPECT_EQ(pointOf(2).partnerId, "");
    EXPECT_EQ(list.models[3].children[0].snapPoints[0].uniqueId, childPoint.uniqueId);
}

TEST_F(model_snapping, regenerationOverEveryModelSkipsHiddenOnes)
{
    addGroup({}, { connector({}) }, false);
    addGroup({}, { connector({}) }, false);
    list.models[1].visible = 0;
    const std::string first = pointOf(0).uniqueId, hidden = pointOf(1).uniqueId;
    list.regenerateSnapIDs(false);
    EXPECT_NE(pointOf(0).uniqueId, first);
    EXPECT_EQ(pointOf(0).uniqueId.size(), 40u);
    EXPECT_EQ(pointOf(1).uniqueId, hidden);
}

TEST_F(model_snapping, lookupsFindTheDirectOwnerAmongShownModels)
{
    addGroup({}, {}, false);
    addGroup({}, {}, true);
    snapPoint inChild = connector({});
    list.models[1].children[0].snapPoints = { inChild };
    SR3DsceneModel* owner = nullptr;
    snapPoint* point = nullptr;
    EXPECT_EQ(list.findSnapObjects(inChild.uniqueId, owner, point, true), 1);
    EXPECT_EQ(owner, &list.models[1].children[0]);
    EXPECT_EQ(point->uniqueId, inChild.uniqueId);
    EXPECT_EQ(list.findSnapModel(inChild.uniqueId), owner);
    EXPECT_EQ(list.findSnapPoint(inChild.uniqueId), point);
    list.models[1].selected = 0;
    EXPECT_EQ(list.findSnapObjects(inChild.uniqueId, owner, point, true), -1);
    EXPECT_EQ(list.findSnapModelRef(inChild.uniqueId), 1);
    snapPoint missing = connector({});
    int aPos = 9, bPos = 9;
    list.findSnapRefs(inChild, missing, bPos, aPos);
    EXPECT_EQ(aPos, 1);
    EXPECT_EQ(bPos, -1);
    list.models[1].deleted = 1;
    EXPECT_EQ(list.findSnapPoint(inChild.uniqueId), nullptr);
}

TEST_F(model_snapping, touchDetachesOneSideAndSelectsAttachedChains)
{
    snapPoint aBody = connector({}, snapPoint::KIND_BODY);
    snapPoint bOn = connector({}), bBody = connector({ 1, 0, 0 }, snapPoint::KIND_BODY), cOn = connector({});
    aBody.partnerId = bOn.uniqueId;
    bOn.partnerId = aBody.uniqueId;
    bBody.partnerId = cOn.uniqueId;
    cOn.partnerId = bBody.uniqueId;
    addGroup({}, { aBody }, false);
    addGroup({}, { bOn, bBody }, false);
    addGroup({}, { cOn }, false);
    addGroup({}, {}, true);

    list.models[0].selected = 1;
    list.selectChildSnapObjects();
    EXPECT_TRUE(list.models[1].selected && list.models[2].selected);

    // Starting to drag B detaches all of B's own connectors (its body link to C too) and
    // selects B alone; the partners keep naming B's connectors.
    list.clearSelections();
    list.models[3].selected = 1;
    list.newtouch(1);
    EXPECT_FALSE(list.models[0].selected || list.models[2].selected || list.models[3].selected);
    EXPECT_TRUE(list.models[1].selected);
    EXPECT_TRUE(pointOf(1, 0).partnerId.empty());
    EXPECT_TRUE(pointOf(1, 1).partnerId.empty());
    EXPECT_EQ(pointOf(0).partnerId, bOn.uniqueId);  // one-sided
    EXPECT_EQ(pointOf(2).partnerId, bBody.uniqueId);

    // Touching a model already selected changes nothing; out of range does nothing.
    list.models[2].selected = 1;
    list.newtouch(1);
    EXPECT_TRUE(list.models[2].selected);
    list.newtouch(99);
    list.clearAttachedSnaps(99);
}

TEST_F(model_snapping, childToParentPlacementAndWeldUndoFlags)
{
    SR3DsceneModel child;
    child.modelMatrix = CIwFMat::rotationY(1.5707964f) * CIwFMat::translation({ 50, 0, 0 });
    snapPoint childPoint = connector({ 0, -1, 0 });
    snapPoint parentPoint = connector({ 2, 3, 4 });
    CIwFMat parentMatrix = CIwFMat::rotationY(1.5707964f) * CIwFMat::translation({ 7, 0, 0 });
    const CIwFMat r = list.snapChildToParent(nullptr, &parentPoint, &child, &childPoint, parentMatrix);
    expectSameMatrix(CIwFMat(r.GetRow(0), r.GetRow(1), r.GetRow(2)), CIwFMat());
    EXPECT_NEAR(r.t.x, 2.0f, 1e-5f);
    EXPECT_NEAR(r.t.y, 4.0f, 1e-5f);
    EXPECT_NEAR(r.t.z, 4.0f, 1e-5f);

    for (int i = 0; i < 3; ++i)
        addGroup({}, {}, false);
    list.undoSnapWeld(0, 1, 2, true);
    EXPECT_TRUE(list.models[0].deleted && list.models[1].deleted && !list.models[2].deleted);
    EXPECT_TRUE(list.models[2].selected && !list.models[1].selected);
    list.undoSnapWeld(0, 1, 2, false);
    EXPECT_TRUE(!list.models[0].deleted && !list.models[1].deleted && list.models[2].deleted);
    EXPECT_TRUE(list.models[1].selected && !list.models[0].selected && !list.models[2].selected);
    list.undoSnapWeld(-1, 7, 2, true);
}

TEST_F(model_snapping, connectorsNearThePointerPairFromFurtherAway)
{
    addGroup({ 0, 0, 0 }, { connector({}) }, true);
    addGroup({ 300, 0, 0 }, { connector({}) }, false);
    CIwFMat view;
    const auto frameWithPointer = [&](CIwFVec2 pointer) {
        list.renderSnapPoints(&pool, view, 1.0f, true, pointer, false, moving, target, nullptr, true, true);
        return target.candidateModel;
    };
    // Far from both: each marker keeps scale 1 and 300 pixels is too far.
    EXPECT_EQ(frameWithPointer({ 150, 900 }), -1);
    // On the moving connector: its marker grows threefold, the distance counts a third.
    EXPECT_EQ(frameWithPointer({ 0, 0 }), 1);
    EXPECT_FLOAT_EQ(pointOf(0).markerScale, 3.0f);
    EXPECT_FLOAT_EQ(moving.markerScale, 1.0f / 3.0f);
}

// A text's weld connector (the red marker with its letter at the text's foot) is a handle of the
// text: it shows while the text is selected and goes with the selection, as the edit box does.
// Connectors that other models aim at stay in view on models not selected, and a drag that
// pairs onto a weld connector shows it at the end of the pair.
TEST_F(model_snapping, aWeldConnectorShowsOnlyOnASelectedModelOrAtTheEndOfAPair)
{
    // One frame as the scene draws it: markers drawn, not dragging.
    const auto frame = [&](bool dragging) {
        gfx::ScopedDrawRecording recording;
        CIwFMat view;
        list.renderSnapPoints(&pool, view, 1.0f, true, { 0, 900 }, dragging, moving, target, material.get(), false,
                              true);
        return recording.take();
    };
    // The discs drawn, by where their centre lies on the screen.
    const auto discsAt = [](const std::vector<gfx::RecordedDraw>& draws, float x) {
        int n = 0;
        for (const gfx::RecordedDraw& d : draws)
            if (d.mode == unsigned(GL_TRIANGLE_FAN) && !d.vertices.empty() && std::abs(d.vertices[0][0] - x) < 0.01f)
                ++n;
        return n;
    };
    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    snapPoint weld = connector({ 0, 0, 0 }, snapPoint::KIND_WELD);
    weld.boxMarker = true;  // drawn with its letter, as a text's own connector is
    text.snapPoints = { weld };
    list.models.push_back(text);
    addGroup({ 100, 0, 0 }, { connector({}) }, false);

    struct Case {
        const char* name;
        bool textSelected;
        bool weldShown;
    } cases[] = { { "the text selected", true, true }, { "nothing selected", false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.models[0].selected = c.textSelected;
        const auto draws = frame(false);
        EXPECT_EQ(discsAt(draws, 0.0f) > 0, c.weldShown) << "the text's weld connector";
        EXPECT_GT(discsAt(draws, 100.0f), 0) << "a snap connector of a model not selected stays in view";
    }

    // A plain connector dragged near the text's weld connector pairs with it, and the pair shows it.
    list.models[0].selected = false;
    addGroup({ 3, 0, 0 }, { connector({}, snapPoint::KIND_NONE) }, true);
    const auto draws = frame(true);
    ASSERT_EQ(target.candidateModel, 0);
    EXPECT_EQ(target.uniqueId, weld.uniqueId);
    EXPECT_GT(discsAt(draws, 0.0f), 0) << "the weld connector at the end of the pair";
}
