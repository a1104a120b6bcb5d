// The frame under the off-screen GL driver: colour-id picking of models and edit-box handles, the
// viewport's edges, hover rules, and the visible frame saved for a person to look at
// (<build>/test-output/scene/).
#include <filesystem>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "graphics/rshapes.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr int kViewWidth = 480;
constexpr int kViewHeight = 360;

class scene_picking : public t3dtest::GlTest {
protected:
    void SetUp() override
    {
        t3dtest::GlTest::SetUp();
        m_window = t3dtest::openGlWindow(kViewWidth, kViewHeight, "scene picking");
        ASSERT_TRUE(m_window) << SDL_GetError();
        rig.scene.setViewport(0, 0, kViewWidth, kViewHeight);
        rig.shapes.open((t3dtest::sourceDir() + "/resources/uishapes/EditHandles.ashape").c_str());
    }

    // The picking pass as the 3D view runs it: cleared to opaque black first.
    int pick(int x, int y, const std::function<void()>& cube = {})
    {
        SR3D::setViewRect(0, 0, kViewWidth, kViewHeight);
        SR3D::SetColClear(0, 0, 0, 255);
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return rig.scene.touch(x, y, cube);
    }
    // The window position (origin bottom left) of a scene point.
    std::pair<int, int> windowOf(CIwFVec3 p) const
    {
        const CIwFVec2 s = u3d::point3Dto2D(p, SRscene::kReferenceDistance, rig.scene.viewMatrix, false);
        return { int(std::lround(kViewWidth / 2 + s.x)), int(std::lround(kViewHeight / 2 + s.y)) };
    }
    void save(const std::string& name) const
    {
        const std::string folder = t3dtest::binaryDir() + "/test-output/scene";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(t3dtest::saveWindowPng(folder + "/" + name));
    }
    // A flat square of the given id over the whole view, as a cube face would be drawn.
    static std::function<void()> face(uint8_t id)
    {
        return [id] {
            const CIwFMat identity;
            SR3D::SetOrtho(-1, 1, -1, 1, -1, 1);
            SR3D::SetModelMatrix(&identity);
            glColor4ub(id, 0, 0, 255);
            rshapes::drawQuad({ -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 }, true);
        };
    }

    scenetest::SceneRig rig;
    std::unique_ptr<SDLwindow> m_window;
};

TEST_F(scene_picking, cubeAtTheOriginPicksAtTheViewCentre)
{
    rig.addBox({ 10, 10, 10 }, {}, false);
    EXPECT_EQ(pick(kViewWidth / 2, kViewHeight / 2), 256);
    EXPECT_EQ(rig.scene.touchRecord.modelIndex, 0);
    EXPECT_TRUE(rig.scene.touchRecord.hit());
    EXPECT_EQ(pick(20, 20), 0) << "empty space";
    rig.scene.printMode = true;
    EXPECT_EQ(pick(kViewWidth / 2, kViewHeight / 2), 0) << "nothing is picked in print mode";
}

TEST_F(scene_picking, handlesPickTheirIds)
{
    rig.addBox({ 10, 10, 10 });
    rig.scene.editBoxSelectSelection(true);
    rig.scene.setSceneMatrix();
    const bbox3d& L = rig.scene.models.models[0].modelBox;
    const float xc = L.centre().x, zc = L.centre().z;
    const struct {
        int id;
        CIwFVec3 at;
    } squares[] = {
        { 1, { L.min.x, L.min.y, L.min.z } }, { 2, { L.max.x, L.min.y, L.min.z } },
        { 3, { L.min.x, L.min.y, L.max.z } }, { 4, { L.max.x, L.min.y, L.max.z } },
        { 5, { xc, L.max.y, zc } },           { 16, { L.min.x, L.min.y, zc } },
        { 17, { L.max.x, L.min.y, zc } },     { 18, { xc, L.min.y, L.min.z } },
        { 19, { xc, L.min.y, L.max.z } },
    };
    for (const auto& square : squares) {
        const auto [x, y] = windowOf(square.at);
        EXPECT_EQ(pick(x, y), square.id) << "at " << x << ", " << y;
        EXPECT_EQ(rig.scene.editBox.dragHandle, uint32_t(square.id));
        // A pointer just outside the 8-pixel visible square still picks it.
        EXPECT_EQ(pick(x + 7, y - 7), square.id);
    }
    // The mirror tool offers its arrows instead; the select handles are gone.
    rig.scene.editBox.tool = editBox3D::MIRROR;
    for (const auto& square : squares) {
        const auto [x, y] = windowOf(square.at);
        const int id = pick(x, y);
        EXPECT_TRUE(id == 0 || id == 256 || (id >= 20 && id <= 25)) << id;
    }
    const auto [x, y] = windowOf({ L.min.x, L.centre().y, L.centre().z });
    bool found = false;
    for (int dx = 2; dx < 30 && !found; dx += 2)
        found = pick(x - dx, y) == 20;
    EXPECT_TRUE(found) << "the mirror arrow on the min-x face points out of it";
    // With one model selected the align tool offers nothing to pick.
    rig.scene.editBox.tool = editBox3D::ALIGN;
    const auto [cx, cy] = windowOf({ L.min.x, L.min.y, L.max.z });
    EXPECT_EQ(pick(cx, cy), 256);
}

TEST_F(scene_picking, viewportEdgesReadNothing)
{
    rig.addBox({ 400, 1, 400 }, {}, false);
    EXPECT_EQ(pick(1, kViewHeight / 2), 256);
    EXPECT_EQ(pick(0, kViewHeight / 2), 0);
    EXPECT_EQ(pick(kViewWidth / 2, 0), 0);
    EXPECT_EQ(pick(kViewWidth / 2, 1), 256);
}

TEST_F(scene_picking, hoverRules)
{
    EXPECT_EQ(pick(100, 100, face(13)), 13);
    EXPECT_EQ(rig.scene.editBox.dragHandle, 13u);
    EXPECT_TRUE(rig.scene.hoverIsRotateHandle);
    EXPECT_EQ(pick(100, 100, face(255)), 255);
    EXPECT_EQ(rig.scene.editBox.dragHandle, 0u) << "255 is no handle";
    // While a handle is dragged the hover stays on it.
    rig.scene.editHandle = 5;
    rig.scene.editBox.dragHandle = 5;
    pick(100, 100, face(9));
    EXPECT_EQ(rig.scene.editBox.dragHandle, 5u);
    // While the view is orbited nothing new is hovered.
    rig.scene.editHandle = 0;
    rig.scene.rotatingView = true;
    pick(100, 100, face(9));
    EXPECT_EQ(rig.scene.editBox.dragHandle, 0u);
}

TEST_F(scene_picking, modelIdsBeyondTheListAreCleared)
{
    rig.addBox({ 10, 10, 10 }, {}, false);
    // Colour 256 + 5 with one model in the list.
    EXPECT_EQ(pick(50, 50, [] {
        const CIwFMat identity;
        SR3D::SetOrtho(-1, 1, -1, 1, -1, 1);
        SR3D::SetModelMatrix(&identity);
        glColor4ub(5, 1, 0, 255);
        rshapes::drawQuad({ -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 }, true);
    }), 0);
}

TEST_F(scene_picking, visibleFrameWithEditBox)
{
    rig.addBox({ 15, 10, 8 }, { 10, 0, 5 });
    rig.addBox({ 6, 12, 6 }, { -30, 0, -20 }, false);
    rig.scene.editBoxSelectSelection(true);
    rig.scene.setSceneMatrix();
    // Hover the height square, as the picking pass would.
    const bbox3d& L = rig.scene.models.models[0].modelBox;
    const auto [x, y] = windowOf(rig.scene.models.models[0].modelMatrix.TransformVec({ L.centre().x, L.max.y, L.centre().z }));
    ASSERT_EQ(pick(x, y), 5);
    SR3D::SetColClear(0xe8, 0xea, 0xee, 255);
    SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rig.scene.render(x, y);
    save("frame_select.png");
    EXPECT_TRUE(rig.scene.editBoxShown);
    EXPECT_EQ(rig.scene.editBox.modelIndex, 0);
    const CIwColour hovered = t3dtest::readPixel(x, kViewHeight - 1 - y);
    EXPECT_EQ(hovered, CIwColour(0, 255, 0, 255)) << "the hovered square is green";

    // A rotation ring while its arrow is hovered.
    rig.scene.editBox.dragHandle = editBox3D::ROTATE_Y;
    SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rig.scene.render(x, y);
    save("frame_rotate_ring.png");

    rig.scene.editBox.tool = editBox3D::MIRROR;
    SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rig.scene.render(0, 0);
    save("frame_mirror.png");

    rig.scene.models.models[1].selected = 1;
    rig.scene.editBoxSelectSelection(true);
    rig.scene.editBox.tool = editBox3D::ALIGN;
    SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rig.scene.render(0, 0);
    save("frame_align.png");
}

}  // namespace
