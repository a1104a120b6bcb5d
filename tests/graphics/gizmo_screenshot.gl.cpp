// Every edit-handle shape and gizmo drawn off screen and saved as pictures for a person to look
// at (<build>/test-output/graphics/), with a few pixel checks of what must be true in them.
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "graphics/SRautoshape.h"
#include "graphics/rshapes.h"
#include "tests/graphics/GlFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr int kShotWidth = 640;
constexpr int kShotHeight = 400;
const CIwFMat kIdentity;

const char* const kNames[] = { "LeftJustify",       "CentreJustify",      "RightJustify", "LeftJustifyTouch",
                               "CentreJustifyTouch", "RightJustifyTouch", "MirrorArrow",  "StretchArrow" };

class graphics_gizmo_screenshot : public t3dtest::GlTest {
protected:
    void SetUp() override
    {
        t3dtest::GlTest::SetUp();
        m_window = t3dtest::openGlWindow(kShotWidth, kShotHeight, "gizmo shapes");
        ASSERT_TRUE(m_window) << SDL_GetError();
        // The overlay projection of the 3D view: screen units centred on the view, y up.
        SR3D::SetOrtho(-kShotWidth / 2.0f, kShotWidth / 2.0f, -kShotHeight / 2.0f, kShotHeight / 2.0f, 1, 2000);
        SR3D::SetColClear(0xf4, 0xf5, 0xf7, 255);  // the light window background
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SR3D::SetUVStream(nullptr);
        SR3D::SetColStream(nullptr);
        SR3D::SetNormStream(nullptr);
        SR3D::SetMaterial(nullptr);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        SR3D::SetModelMatrix(&kIdentity);
        m_shapes.open((t3dtest::sourceDir() + "/resources/" + SRautoshape::kEditHandlesFile).c_str());
    }

    // Window pixel of an overlay point (x right, y up from the centre).
    static CIwColour pixelAt(float x, float y) { return t3dtest::readPixel(int(kShotWidth / 2 + x), int(kShotHeight / 2 - y)); }

    static void save(const std::string& name)
    {
        const std::string folder = t3dtest::binaryDir() + "/test-output/graphics";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(t3dtest::saveWindowPng(folder + "/" + name)) << SDL_GetError();
    }

    // One row of every handle shape at the given scale, centred at height y.
    void drawRow(float y, float scale, bool selected, bool picking)
    {
        for (int i = 0; i < 8; ++i) {
            const float x = -kShotWidth / 2.0f + 40 + 80 * float(i);
            const std::string name = kNames[i];
            if (name == "StretchArrow") {
                // As the stretch tool draws it: its own model matrix, five screen units per unit.
                CIwFMat m = CIwFMat::rotationY(0.6f) * CIwFMat::scaling({ scale * 0.67f, scale * 0.67f, scale * 0.67f });
                m.t = { x, y, -100 };
                SR3D::SetModelMatrix(&m);
                m_shapes.draw(name, 0, false);
                SR3D::SetModelMatrix(&kIdentity);
                continue;
            }
            const bool touch = name.find("Touch") != std::string::npos;
            const unsigned id = picking || touch ? unsigned(26 + i) : 0;
            const float lift = name == "MirrorArrow" ? -1.85f * scale : 0.0f;
            m_shapes.draw(name, { x, y + lift, -100 }, 0, kIdentity, kIdentity, scale, true, id, selected);
        }
    }

    void TearDown() override
    {
        m_window.reset();
        t3dtest::GlTest::TearDown();
    }

    std::unique_ptr<SDLwindow> m_window;
    SRautoshape m_shapes;
};

}  // namespace

TEST_F(graphics_gizmo_screenshot, everyHandleShapeNormalSelectedDarkAndEnlarged)
{
    const float s = 7.5f;  // the edit box's handle scale: screen units per shape unit
    drawRow(150, s, false, false);
    drawRow(70, s, true, false);
    glColor4ub(0x1e, 0x21, 0x26, 255);  // the dark window background behind the third row
    rshapes::drawQuad({ -320, -30, -150 }, { 320, -30, -150 }, { 320, 30, -150 }, { -320, 30, -150 }, true);
    drawRow(0, s, false, false);
    drawRow(-110, 2 * s, false, false);

    save("gizmo_shapes.png");

    // The tile is white, turns accent blue when selected, and a picking tile draws in its id.
    EXPECT_EQ(pixelAt(-280, 150), (CIwColour { 255, 255, 255, 255 }));
    EXPECT_EQ(pixelAt(-280, 70), (CIwColour { 0x12, 0x6f, 0xc9, 255 }));
    EXPECT_EQ(pixelAt(-40, 150), (CIwColour { 29, 0, 0, 255 }));
    // A text line of the left tile starts at its left and is dark; right of the short line is tile.
    EXPECT_EQ(pixelAt(-280 - 1.0f * s, 0.9f * s), (CIwColour { 0x1f, 0x23, 0x28, 255 }));
    EXPECT_EQ(pixelAt(-280 + 0.8f * s, 0.3f * s), (CIwColour { 255, 255, 255, 255 }));
    // The right tile's short line sits on the right.
    EXPECT_EQ(pixelAt(-120 + 0.8f * s, 0.3f * s), (CIwColour { 0x1f, 0x23, 0x28, 255 }));
    // The mirror arrow's head, dark on the light background.
    EXPECT_EQ(pixelAt(200, 150 + 0.5f * s), (CIwColour { 0x1f, 0x23, 0x28, 255 }));
}

TEST_F(graphics_gizmo_screenshot, rotationDialArrowsAndMarkers)
{
    // A camera 400 units from a 60-unit box, looking down a little and turned.
    const CIwFMat view = CIwFMat::rotationY(0.6f) * CIwFMat::rotationX(0.4f) * CIwFMat::translation({ 0, -20, -400 });
    glColor4ub(0, 0, 0, 255);
    rshapes::drawPspBox({ -30, 0, -30 }, { 30, 60, 30 }, view, false);

    // The dial of axis 0 while rotating: translucent band and ticks, then the swept fan.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const CIwFVec3 centre { 0, 30, 0 };
    glColor4ub(20, 100, 200, 128);
    rshapes::drawRotFan(centre, 0, 6.2831855f, 55, 70, 0, 0, view, kIdentity, false);
    rshapes::drawRotTags(centre, 0, 6.2831855f, 70, 76, 0.2617994f, 0, view, kIdentity, false);
    rshapes::drawRotFan(centre, 0, 1.2f, 20, 70, 0, 0, view, kIdentity, false);
    glDisable(GL_BLEND);

    // The three rotation arrows and the lift arrow, as the edit box places them.
    glColor4ub(0, 0, 0, 255);
    rshapes::drawDblArrows2D({ 0, 30, 0 }, 0, 48, 3, -0.4f, 0.4f, 0.15f, 7, view, kIdentity, false);
    rshapes::drawDblArrows2D({ 0, 30, 0 }, 1, 48, 3, 1.1708f, 1.9708f, 0.15f, 7, view, kIdentity, false);
    rshapes::drawDblArrows2D({ 0, 30, 0 }, 2, 48, 3, 5.8832f, 6.6832f, 0.15f, 7, view, kIdentity, false);
    glColor4ub(0, 255, 0, 255);
    rshapes::drawArrow2D({ 0, 60, 0 }, 5, 15, 1, 12, 3, 0, view, kIdentity, false);

    // Scale handle squares on the box corners.
    glColor4ub(255, 255, 255, 255);
    for (const CIwFVec3& corner : { CIwFVec3(-30, 0, -30), CIwFVec3(30, 0, -30), CIwFVec3(30, 0, 30), CIwFVec3(-30, 0, 30) })
        rshapes::drawRect2D(corner, { 10, 10 }, view, true, false);

    // Snap markers at their screen positions: filled in the connector colour, then a white ring.
    struct Marker {
        float size;
        bool boxMarker;
    };
    const Marker markers[] = { { 0.5f, false }, { 0.5f, true } };
    for (int i = 0; i < 2; ++i) {
        CIwFVec3 at { 200.0f, 100.0f - 120.0f * float(i), -100 };
        glColor4ub(0xd6, 0x45, 0x45, 255);
        rshapes::drawSnapPoint(at, markers[i], 2, true);
        glColor4ub(255, 255, 255, 255);
        rshapes::drawSnapPoint(at, markers[i], 2, false);
    }

    save("gizmo_dials.png");

    EXPECT_EQ(pixelAt(200, 100), (CIwColour { 0xd6, 0x45, 0x45, 255 }));  // marker disc centre
    const CIwFVec3 tip = rshapes::point3D2D({ 0, 60 + 5 + 15 + 6, 0 }, view, false);
    EXPECT_EQ(pixelAt(tip.x, tip.y), (CIwColour { 0, 255, 0, 255 }));     // inside the lift arrow's head
}
