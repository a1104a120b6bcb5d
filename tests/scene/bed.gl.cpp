// The bed grid and axis gizmo drawn through a scene's camera off screen, saved as pictures for a
// person to look at (<build>/test-output/scene/), with pixel checks of what must hold in them.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "scene/gizmo.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr int kShotWidth = 640;
constexpr int kShotHeight = 480;

class scene_bed : public t3dtest::GlTest {
protected:
    void SetUp() override
    {
        t3dtest::GlTest::SetUp();
        m_window = t3dtest::openGlWindow(kShotWidth, kShotHeight, "scene bed");
        ASSERT_TRUE(m_window) << SDL_GetError();
        rig.scene.setViewport(0, 0, kShotWidth, kShotHeight);
    }

    // One frame of the bed as the scene draws it: the view's projection and camera, depth tested,
    // the translucent surface blended over the background.
    void drawBed(float brim, bool lines)
    {
        SR3D::setViewRect(0, 0, kShotWidth, kShotHeight);
        SR3D::SetColClear(0xe8, 0xea, 0xee, 255);
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.scene.setProjection();
        rig.scene.setSceneMatrix();
        SR3D::SetModelMatrix(&rig.scene.viewMatrix);
        SR3D::SetMaterial(nullptr);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        rig.grid.draw(rig.scene.bedMargin, brim, true, lines);
        axes.draw({}, 1);
        glDisable(GL_BLEND);
    }

    // The window pixel where a bed point lands.
    CIwColour pixelOf(CIwFVec3 p) const
    {
        const CIwFVec2 s = u3d::point3Dto2D(p, SRscene::kReferenceDistance, rig.scene.viewMatrix, false);
        return t3dtest::readPixel(int(kShotWidth / 2 + s.x), int(kShotHeight / 2 - s.y));
    }

    void save(const std::string& name) const
    {
        const std::string folder = t3dtest::binaryDir() + "/test-output/scene";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(t3dtest::saveWindowPng(folder + "/" + name));
    }

    scenetest::SceneRig rig;
    gizmo axes;
    std::unique_ptr<SDLwindow> m_window;
};

TEST_F(scene_bed, roundBedWithGridRimAndBrim)
{
    rig.grid.create(0, {}, { 65, 65, 120 }, { 100, 100 }, { 5, 5 }, 0xffc8c8c8, 0xff808080, 0xff505050, 0xff2020e0);
    drawBed(5, true);
    save("bed_round.png");
    EXPECT_EQ(rig.grid.gridCount, 100u);
    EXPECT_EQ(rig.grid.divCount, 4u);

    // The rim is opaque; the surface lets the background through a little.
    EXPECT_EQ(pixelOf({ 63.5f, 0, 0 }), CIwColour(0x50, 0x50, 0x50, 255));
    const CIwColour surface = pixelOf({ 12.5f, 0, 12.5f });
    EXPECT_GT(surface.r, 0xe8);
    EXPECT_LT(surface.b, 255);
    // The brim ring lies at R − rim − brim = 57.
    bool brimFound = false;
    for (float r = 56.0f; r < 58.0f && !brimFound; r += 0.05f) {
        const CIwColour c = pixelOf({ r * 0.5f, 0, r * 0.8660254f });
        brimFound = c.r > c.g + 60;
    }
    EXPECT_TRUE(brimFound) << "brim ring";
    const CIwColour insideBrim = pixelOf({ 50 * 0.5f, 0, 50 * 0.8660254f });
    EXPECT_LT(insideBrim.r, insideBrim.g + 20);
    // The rim is open at −z, where the front marks sit.
    EXPECT_NE(pixelOf({ 0, 0, -63.5f }), CIwColour(0x50, 0x50, 0x50, 255));
}

TEST_F(scene_bed, gridLinesFollowTheSnapKey)
{
    rig.grid.create(0, {}, { 65, 65, 120 }, { 100, 100 }, { 5, 5 }, 0xff000000, 0xff000000, 0xff505050, 0xff2020e0);
    drawBed(0, false);
    save("bed_round_no_lines.png");
    // The centre chord is not drawn: the pixel between it and the next is the surface's.
    EXPECT_EQ(pixelOf({ 0, 0, 20 }), pixelOf({ 2.5f, 0, 20 }));
}

TEST_F(scene_bed, rectangularBedHasNoBrim)
{
    rig.grid.create(1, {}, { 200, 150, 120 }, { 50, 50 }, { 10, 10 }, 0xffc8c8c8, 0xff707070, 0xff505050,
                    0xff2020e0);
    rig.scene.cameraDistance = -350.0f;
    drawBed(8, true);
    save("bed_rectangular.png");
    EXPECT_EQ(rig.grid.gridCount, 70u);
    EXPECT_EQ(pixelOf({ 98.5f, 0, 20 }), CIwColour(0x50, 0x50, 0x50, 255)) << "rim";
    const CIwColour inside = pixelOf({ 90.5f, 0, 5 });
    EXPECT_LT(std::abs(int(inside.r) - int(inside.g)), 10) << "no red brim ring on a rectangular bed";
}

}  // namespace
