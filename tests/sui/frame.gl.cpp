// A rounded frame shows all four straight sides whole when the window draws several samples a
// pixel, as the application's windows do, also when the frame clips what it holds: the bottom
// edge of the recovered designs' list was left out there. Saved as test-output/sui_frame/frame.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

TEST(sui_frame, aRoundedFrameShowsEverySideUnderMultisampling)
{
    EngineFixture fixture(t3dtest::fixture("sui/screen"), 1.0f, Samples::asTheApplication);
    std::shared_ptr<Screen> screen = openScreen(160, 120);
    screen->backgroundColor = CIwColour { 255, 255, 255, 255 };
    const CIwColour edge { 40, 60, 200, 255 };
    auto frame = std::make_shared<Container>();
    frame->width = 120;
    frame->height = 80;
    frame->margins.left = 20;
    frame->margins.top = 20;
    frame->cornerRadius = 6;
    frame->visibility = Clipped;
    frame->backgroundColor = CIwColour { 255, 255, 255, 255 };
    frame->borderColor = edge;
    frame->borderColors = { edge, edge, edge, edge };
    // What the frame holds fills it, as the list's entries fill theirs.
    auto inside = std::make_shared<Container>();
    inside->width = 120;
    inside->height = 80;
    inside->backgroundColor = CIwColour { 255, 255, 255, 255 };
    frame->addChild(inside);
    screen->addChild(frame);
    runFor(fixture, 200);
    ASSERT_TRUE(screenshot(*screen, outputDir("sui_frame") + "/frame.png"));

    const int x0 = static_cast<int>(frame->screenPos.x), y0 = static_cast<int>(frame->screenPos.y);
    const int x1 = x0 + 119, y1 = y0 + 79;
    // The blue of a pixel: the edge is blue on white, so a drawn edge has far less red.
    auto drawn = [&](int x, int y) { return int(pixelAt(*screen, x, y) & 0xFF) < 160; };
    const struct Side {
        const char* name;
        int x, y;
    } sides[] = {
        { "top", x0 + 60, y0 },
        { "bottom", x0 + 60, y1 },
        { "left", x0, y0 + 40 },
        { "right", x1, y0 + 40 },
    };
    for (const Side& side : sides)
        EXPECT_TRUE(drawn(side.x, side.y)) << "the " << side.name << " edge is missing at " << side.x << "," << side.y;
    engine().removeScreen(screen);
}

}  // namespace
