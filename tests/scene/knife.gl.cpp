// The knife and stretch tools driven through the 3D view as a user would: a line drawn across the
// selected box, its stippled plane preview while Shift is held, the cut on release, and the stretch
// with its arrow keys, Return and Escape. The previews are saved for a person to look at
// (<build>/test-output/scene/).
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/scene/CanvasTestSupport.h"

namespace {

using canvastest::Host;
using canvastest::kHeight;
using canvastest::kWidth;

std::string knifeOutputPng(const std::string& name)
{
    const std::string folder = sui::testkit::outputDir("scene");
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

class scene_knife : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = host.addBox({ 15, 15, 15 }, {}, true);
        host.move(20, 300);
        // A click on empty space, which leaves nothing selected.
        host.press(20, 300);
        host.release(20, 300);
        host.scene().models.models[size_t(box)].selected = 1;
        host.scene().editBoxSelectSelection(true);
    }
    // A slanting line across the box, left held at its end: the plane through it stands at an
    // angle to the view, so its preview shows as a face rather than edge-on.
    void drawLine()
    {
        host.press(kWidth / 2 - 90, 60);
        for (int i = 1; i <= 4; ++i)
            host.move(kWidth / 2 - 90 + 180 * i / 4, 60 + (kHeight - 120) * i / 4);
    }
    // With the stretch tool, a horizontal line across the box's middle, released.
    void drawStretchLine()
    {
        host.scene().setTool(SRscene::TOOL_STRETCH, false);
        const int y = kHeight / 2 + 10;
        host.press(40, y);
        for (int i = 1; i <= 4; ++i)
            host.move(40 + (kWidth - 80) * i / 4, y);
        host.release(kWidth - 40, y);
    }
        void holdShift(bool down)
    {
        sui::testkit::pushKey(*host.screen, SDLK_LSHIFT, down ? KMOD_SHIFT : 0, down);
        host.frames(1);
    }
    size_t shownCount()
    {
        size_t n = 0;
        for (const SR3DsceneModel& m : host.scene().models.models)
            n += m.isShown() ? 1 : 0;
        return n;
    }
    // Pixels of the last screenshot that are plainly the preview's red.
    int redPixels()
    {
        int red = 0;
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 2) {
                const uint32_t p = sui::testkit::pixelAt(*host.screen, x, y);
                const int r = int(p & 0xff), g = int((p >> 8) & 0xff), b = int((p >> 16) & 0xff);
                if (r > 200 && g < 60 && b < 60)
                    ++red;
            }
        return red;
    }

    Host host { false };
    int box = 0;
};

TEST_F(scene_knife, lineWithShiftPreviewsThePlaneAndReleaseCutsTheBox)
{
    host.scene().setTool(SRscene::TOOL_KNIFE, false);
    holdShift(true);
    drawLine();
    EXPECT_EQ(host.view().splitLineState, SR3Dcanvas::SplitSelection);
    EXPECT_FALSE(host.scene().splitPlane->hidden);
    const std::string png = knifeOutputPng("knife_preview.png");
    ASSERT_TRUE(sui::testkit::screenshot(*host.screen, png));
    EXPECT_GT(redPixels(), 80) << "the stippled red plane is drawn";
    host.release(kWidth / 2 + 90, kHeight - 60);
    holdShift(false);
    EXPECT_EQ(shownCount(), 2u);
    EXPECT_EQ(host.scene().undoHistory.cursor, 1);
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);
    EXPECT_TRUE(host.scene().splitPlane->hidden);
}

TEST_F(scene_knife, escapeWhileDrawingDropsTheLineWithoutACut)
{
    host.scene().setTool(SRscene::TOOL_KNIFE, false);
    drawLine();
    host.key(SDLK_ESCAPE);
    host.release(kWidth / 2 + 90, kHeight - 60);
    EXPECT_EQ(shownCount(), 1u);
    EXPECT_FALSE(host.scene().undoHistory.canUndo());
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);
}

TEST_F(scene_knife, stretchLineStartsAStretchThatKeysStepAndReturnApplies)
{
    drawStretchLine();
    ASSERT_EQ(host.scene().tool, SRscene::TOOL_STRETCHING);
    const CIwFVec3 normal = host.scene().stretchGeometry.normal;
    // Seen from above, the plane of the stretch stands upright: the box grows along the bed.
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_GT(std::fabs(normal.z), 0.5f) << "a horizontal screen line cuts across the box's depth";
    host.key(SDLK_RIGHT);
    host.key(SDLK_RIGHT);
    EXPECT_FLOAT_EQ(host.scene().stretchGeometry.distance, 10.0f);
    host.frames(2);
    const std::string png = knifeOutputPng("stretch_preview.png");
    ASSERT_TRUE(sui::testkit::screenshot(*host.screen, png));
    EXPECT_GT(redPixels(), 50) << "the cut plane's outline and fan are drawn";
    host.key(SDLK_RETURN);
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);
    EXPECT_EQ(shownCount(), 1u);
    EXPECT_EQ(host.scene().undoHistory.cursor, 1);
    const bbox3d* result = nullptr;
    for (const SR3DsceneModel& m : host.scene().models.models)
        if (m.isShown())
            result = &m.box;
    ASSERT_NE(result, nullptr);
    // The far side moved 10 along the plane's normal: the box grows by that move along the bed and
    // keeps its height and its place on the bed.
    EXPECT_NEAR(result->max.x - result->min.x, 30.0f + 10.0f * std::fabs(normal.x), 1e-3f);
    EXPECT_NEAR(result->max.y - result->min.y, 30.0f, 1e-3f);
    EXPECT_NEAR(result->max.z - result->min.z, 30.0f + 10.0f * std::fabs(normal.z), 1e-3f);
    EXPECT_NEAR(result->min.y, 0.0f, 1e-3f);
}

TEST_F(scene_knife, escapeDuringAStretchRestoresTheBox)
{
    const CIwFMat before = host.scene().models.models[size_t(box)].modelMatrix;
    drawStretchLine();
    ASSERT_EQ(host.scene().tool, SRscene::TOOL_STRETCHING);
    host.key(SDLK_RIGHT);
    // An autosave that falls due mid-stretch leaves the scene alone.
    host.scene().undoHistory.setChanged(true);
    host.view().autosaveChangedScenes();
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_STRETCHING);
    host.key(SDLK_ESCAPE);
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);
    ASSERT_EQ(host.scene().models.models.size(), 1u);
    EXPECT_TRUE(host.scene().models.models[0].isShown());
    EXPECT_TRUE(host.scene().models.models[0].selected);
    EXPECT_EQ(host.scene().models.models[0].modelMatrix, before);
    EXPECT_FALSE(host.scene().undoHistory.canUndo());
}

}  // namespace
