// Print beds: packing the models of a scene onto beds and checking each bed against the printer's
// volume on round and rectangular beds.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/SceneTestSupport.h"

namespace {

class scene_beds : public ::testing::Test {
protected:
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;

    SR3DsceneModel& model(int i) { return scene.models.models[size_t(i)]; }

    // A box standing on the bed whose corners lie `reach` from the bed centre.
    int addSquareReaching(float reach, CIwFVec3 centre = {})
    {
        const float half = reach / std::sqrt(2.0f);
        return rig.addBox({ half, 5, half }, centre, false);
    }

    // Puts a model on a bed where it stands, as packing does for a model that fits.
    void placeOnBed(int i, int bed)
    {
        model(i).bedIndex = bed;
        model(i).printMatrix = model(i).modelMatrix;
    }

    std::string check(unsigned bed, bool expected)
    {
        std::string message;
        EXPECT_EQ(scene.areModelsInsideBed(message, bed), expected) << message;
        return message;
    }

    // Triangles of one bed's binary STL.
    uint32_t bedTriangles(unsigned bed)
    {
        std::vector<unsigned char> stl;
        EXPECT_TRUE(scene.exportSTLToUnsignedCharVector(stl, true, bed));
        if (stl.size() < 84)
            return 0;
        return uint32_t(stl[80]) | uint32_t(stl[81]) << 8 | uint32_t(stl[82]) << 16 | uint32_t(stl[83]) << 24;
    }
};

TEST_F(scene_beds, RoundBedReachWithMarginAndBrim)
{
    // The round bed of radius 65 leaves 62 for models with the margin of 3; a brim takes more.
    struct Case {
        float reach;
        float brim;
        bool fits;
    };
    for (const Case& c : { Case { 61.9f, 0, true }, Case { 62.1f, 0, false }, Case { 59.9f, 2, true },
                           Case { 60.1f, 2, false } }) {
        scenetest::SceneRig local;
        local.screen.brimWidth = c.brim;
        const float half = c.reach / std::sqrt(2.0f);
        local.addBox({ half, 5, half }, {}, false);
        ASSERT_EQ(local.scene.packModelsInToBeds(), 1u);
        std::string message;
        EXPECT_EQ(local.scene.areModelsInsideBed(message, 0), c.fits) << c.reach << " brim " << c.brim;
        EXPECT_EQ(message, c.fits ? "" : "pleaseResize") << c.reach;
        EXPECT_EQ(local.scene.models.models[0].bedStatus, c.fits ? 0 : 1);
    }
}

TEST_F(scene_beds, ModelBelowTheBedCannotBePrinted)
{
    rig.addBox({ 5, 5, 5 }, { -20, 0, 0 }, false);
    rig.addBox({ 5, 5, 5 }, { 20, -0.02f, 0 }, false);
    // A later model that fits does not hide the failure: the walk stops at the first hard one.
    rig.addBox({ 5, 5, 5 }, { 0, 0, 20 }, false);
    for (int i = 0; i < 3; ++i)
        placeOnBed(i, 0);
    EXPECT_EQ(check(0, false), "below_print_bed");
    EXPECT_EQ(model(1).bedStatus, 2);
    EXPECT_EQ(model(2).bedStatus, 0) << "not checked after the walk stopped";
}

TEST_F(scene_beds, ModelAboveTheBuildHeight)
{
    rig.grid.size = { 65, 65, 130 };
    rig.addBox({ 5, 70, 5 }, {}, false);
    ASSERT_EQ(scene.packModelsInToBeds(), 1u);
    EXPECT_EQ(check(0, false), "above_print_area");
    // The build height is the grid's: a taller printer takes the same model.
    rig.grid.size.z = 180;
    EXPECT_EQ(check(0, true), "");
}

TEST_F(scene_beds, GroupWithAChildOutside)
{
    rig.addBox({ 5, 5, 5 }, { 0, 0, 0 }, false);
    rig.addBox({ 5, 5, 5 }, { 70, 0, 0 }, false);
    SR3DsceneModel group;
    std::vector<SR3DsceneModel> children = scene.models.models;
    ASSERT_TRUE(group.newGroup(children, 0));
    group.calcBounds(&rig.pool, CIwFMat::g_Identity);
    scene.models.models = { group };
    placeOnBed(0, 0);
    EXPECT_EQ(check(0, false), "pleaseResize");
    EXPECT_EQ(model(0).bedStatus, 1);
    EXPECT_EQ(model(0).children[1].bedStatus, 1);
}

TEST_F(scene_beds, RectangularBedChecksPositionAndExtent)
{
    rig.grid.shape = 1;
    rig.grid.size = { 100, 80, 50 };
    struct Case {
        CIwFVec3 centre;
        float height;
        bool fits;
    };
    // A 10 x 10 box on a 100 x 80 bed: inside while its sides stay within ±50 and ±40.
    for (const Case& c : { Case { { 44, 0, 34 }, 5, true }, Case { { 46, 0, 0 }, 5, false },
                           Case { { -46, 0, 0 }, 5, false }, Case { { 0, 0, 36 }, 5, false },
                           Case { { 0, 0, -36 }, 5, false }, Case { { 0, 0, 0 }, 26, false } }) {
        scene.models.models.clear();
        rig.addBox({ 5, c.height, 5 }, c.centre, false);
        placeOnBed(0, 0);
        std::string message;
        EXPECT_EQ(scene.areModelsInsideBed(message, 0), c.fits) << c.centre.x << ", " << c.centre.z;
        EXPECT_EQ(message, c.fits ? "" : "pleaseResize");
    }
}

TEST_F(scene_beds, PackingGivesEachLooseModelItsOwnBed)
{
    rig.addBox({ 5, 5, 5 }, { 30, 0, 30 }, false);
    rig.addBox({ 5, 5, 5 }, { -20, 0, 0 }, false);
    const int hidden = rig.addBox({ 5, 5, 5 }, {}, false);
    model(hidden).deleted = 1;
    EXPECT_EQ(scene.packModelsInToBeds(), 2u);
    EXPECT_EQ(model(0).bedIndex, 0);
    EXPECT_EQ(model(1).bedIndex, 1);
    // Models that fit are printed where they stand.
    EXPECT_NEAR(model(0).printMatrix.t.x, 30, 1e-4f);
    EXPECT_NEAR(model(1).printMatrix.t.x, -20, 1e-4f);
    for (unsigned bed : { 0u, 1u }) {
        EXPECT_EQ(check(bed, true), "");
        EXPECT_EQ(bedTriangles(bed), 12u) << "bed " << bed;
    }
}

TEST_F(scene_beds, PackingCentresAModelReachingPastTheRim)
{
    // Radius 50 about the centre stays; radius 70 is printed centred on the bed and standing on it.
    addSquareReaching(20, { 30, 0, 0 });
    addSquareReaching(20, { 40, 3, 30 });
    EXPECT_EQ(scene.packModelsInToBeds(), 2u);
    EXPECT_NEAR(model(0).printMatrix.t.x, 30, 1e-4f);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(model(1).printMatrix.t[a], 0, 1e-4f) << a;
    EXPECT_NEAR(model(1).modelMatrix.t.x, 40, 1e-4f) << "the scene itself does not move";
    EXPECT_EQ(check(1, true), "");
}

TEST_F(scene_beds, PackingOnARectangularBedCentresWhatWouldHangOver)
{
    rig.grid.shape = 1;
    rig.grid.size = { 100, 80, 50 };
    rig.addBox({ 5, 5, 5 }, { 47, 0, 0 }, false);
    rig.addBox({ 5, 5, 5 }, { 40, 0, 30 }, false);
    EXPECT_EQ(scene.packModelsInToBeds(), 2u);
    EXPECT_NEAR(model(0).printMatrix.t.x, 0, 1e-4f);
    EXPECT_NEAR(model(1).printMatrix.t.x, 40, 1e-4f);
    EXPECT_EQ(check(0, true), "");
    EXPECT_EQ(check(1, true), "");
}

TEST_F(scene_beds, ModelsMatedToAKitShareItsBed)
{
    // The mated model comes first in the list and opens a bed of its own before the kit takes it.
    const int part = rig.addBox({ 3, 3, 3 }, { 40, 0, 0 }, false);
    snapPoint partPoint;
    partPoint.kind = snapPoint::KIND_WELD;
    partPoint.uniqueId = "part";
    partPoint.partnerId = "kit";
    model(part).snapPoints.push_back(partPoint);

    rig.addBox({ 10, 5, 10 }, {}, false);
    SR3DsceneModel kit;
    std::vector<SR3DsceneModel> body { scene.models.models.back() };
    ASSERT_TRUE(kit.newGroup(body, 0));
    kit.calcBounds(&rig.pool, CIwFMat::g_Identity);
    snapPoint kitPoint;
    kitPoint.kind = snapPoint::KIND_WELD;
    kitPoint.uniqueId = "kit";
    kitPoint.partnerId = "part";
    kitPoint.frame.origin = { 0, 10, 0 };
    kit.snapPoints.push_back(kitPoint);
    scene.models.models.back() = kit;

    // A loose model after the kit still gets the next bed.
    rig.addBox({ 5, 5, 5 }, { -30, 0, 0 }, false);

    EXPECT_EQ(scene.packModelsInToBeds(), 2u) << "the bed the mated model left is not kept";
    EXPECT_EQ(model(0).bedIndex, 0);
    EXPECT_EQ(model(1).bedIndex, 0);
    EXPECT_EQ(model(2).bedIndex, 1);
    const CIwFMat expected = scene.models.snapChildToParent(&model(1), &model(1).snapPoints[0], &model(0),
                                                            &model(0).snapPoints[0], model(1).modelMatrix)
        * model(1).printMatrix;
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(model(0).printMatrix.t[a], expected.t[a], 1e-4f) << a;
    EXPECT_NEAR(model(0).printMatrix.t.y, 10, 1e-4f) << "the part sits on the kit's connector";
    EXPECT_EQ(bedTriangles(0), 24u);
    EXPECT_EQ(bedTriangles(1), 12u);
}

TEST_F(scene_beds, EmptySceneHasNoBedsAndPasses)
{
    EXPECT_EQ(scene.packModelsInToBeds(), 0u);
    EXPECT_EQ(check(0, true), "");
}

}  // namespace
