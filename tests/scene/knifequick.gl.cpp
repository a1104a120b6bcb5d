// Two knife lines drawn in quick succession through the 3D view, the second started near where the
// first was: SDL counts its press as the second of a double click, and the double click that
// follows its release reaches the view. Each line is a knife line of its own, and each cuts, also
// when the second press is already queued as the first line's release is handled.
#include <gtest/gtest.h>

#include "tests/scene/CanvasTestSupport.h"

namespace {

using canvastest::Host;
using canvastest::kHeight;
using canvastest::kWidth;

class scene_knifequick : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = host.addBox({ 15, 15, 15 }, {}, true);
        host.move(20, 300);
        host.press(20, 300);
        host.release(20, 300);
        host.scene().models.models[size_t(box)].selected = 1;
        host.scene().editBoxSelectSelection(true);
    }

    // A quick knife line from (x0, y0) to (x1, y1): its moves and release come before the next
    // frame; its press and release are counted as `clicks`.
    void knifeLine(int x0, int y0, int x1, int y1, uint8_t clicks)
    {
        host.scene().setTool(SRscene::TOOL_KNIFE, false);
        host.press(x0, y0, SDL_BUTTON_LEFT, clicks);
        for (int i = 1; i <= 4; ++i)
            sui::testkit::pushMotion(*host.screen, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        host.release(x1, y1, SDL_BUTTON_LEFT, clicks);
    }

    size_t shownCount()
    {
        size_t n = 0;
        for (const SR3DsceneModel& m : host.scene().models.models)
            n += m.isShown() ? 1 : 0;
        return n;
    }

    Host host { false };
    int box = 0;
};

TEST_F(scene_knifequick, aQuickSecondLineStartedAsADoubleClickCutsAsTheFirstDid)
{
    // Two upright lines, a little apart, both across the box; the second's press is near the
    // first's, within the double-click distance.
    const int x = kWidth / 2 - 6;
    knifeLine(x, 40, x + 2, kHeight - 40, 1);
    ASSERT_EQ(host.scene().undoHistory.cursor, 1);
    ASSERT_EQ(shownCount(), 2u);
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);

    knifeLine(x + 12, 42, x + 14, kHeight - 40, 2);
    EXPECT_EQ(host.view().splitLineState, SR3Dcanvas::SplitNone);
    EXPECT_EQ(host.scene().undoHistory.cursor, 2) << "the second line cut";
    EXPECT_EQ(shownCount(), 3u);
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);
}

// The next press reaches the queue before the view has handled a line's release, as when a
// double click's second press comes during a slow frame: the pointer's live state then already
// holds the button down again. The release still ends the line with its cut, and the next drag
// does not carry the line on.
TEST_F(scene_knifequick, aPressQueuedBehindALinesReleaseLeavesTheCutToThatRelease)
{
    const int x = kWidth / 2 - 6;
    host.scene().setTool(SRscene::TOOL_KNIFE, false);
    host.press(x, 40);
    for (int i = 1; i <= 4; ++i)
        host.move(x + 2 * i / 4, 40 + (kHeight - 80) * i / 4);
    sui::testkit::pushButton(host.fixture, *host.screen, false, x + 2, kHeight - 40);
    sui::testkit::pushMotion(*host.screen, x + 12, 42);
    sui::testkit::pushButton(host.fixture, *host.screen, true, x + 12, 42, SDL_BUTTON_LEFT, 2);
    host.frames(1);
    EXPECT_EQ(host.scene().undoHistory.cursor, 1) << "the line cut on its release";
    EXPECT_EQ(shownCount(), 2u);
    EXPECT_EQ(host.view().splitLineState, SR3Dcanvas::SplitNone);
    EXPECT_EQ(host.scene().tool, SRscene::TOOL_SELECT);

    // The next drag is the select tool's, as after any cut: no second cut from the old line.
    host.move(x + 40, 60);
    host.release(x + 40, 60, SDL_BUTTON_LEFT, 2);
    EXPECT_EQ(host.view().splitLineState, SR3Dcanvas::SplitNone);
    EXPECT_EQ(host.scene().undoHistory.cursor, 1);
    EXPECT_EQ(shownCount(), 2u);
}

}  // namespace
