// Where the main window opens: the frame of the last run fitted to the usable area of the display
// it was on, kept as it was when it fits, and the display that frame belongs to.
#include <gtest/gtest.h>

#include <vector>

#include "app/DesignScreen.h"

namespace {

// SDL_Rect has no equality operator, so frames are compared as strings; a failed check then prints
// both in full, such as "60,40 900x600".
std::string text(const SDL_Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

struct FitCase {
    const char* what;
    SDL_Rect frame;
    SDL_Rect area;
    // Position and size expected back, in the same desktop coordinates as the frame; an area of
    // zero size expects the frame unchanged.
    SDL_Rect fitted;
};

TEST(app_windowfit, aFrameIsFittedToTheUsableAreaAndKeptWhenItFits)
{
    // Origin at zero, so right and bottom limits equal width and height: a 500 x 300 frame can
    // start no further than 1024 - 500 = 524 across and 700 - 300 = 400 down.
    const SDL_Rect small { 0, 0, 1024, 700 };
    // A display right of the first, below a desktop panel 30 pixels high.
    const SDL_Rect second { 1920, 30, 1280, 994 };
    // On the second display the origin counts too: its right edge is 1920 + 1280 = 3200, so a
    // frame 600 wide at 2900 has to move back to 2600.
    const FitCase cases[] = {
        { "fits: kept", { 60, 40, 900, 600 }, small, { 60, 40, 900, 600 } },
        { "fills the area exactly: kept", { 0, 0, 1024, 700 }, small, { 0, 0, 1024, 700 } },
        { "larger than the area: the area", { 200, 100, 1600, 1000 }, small, { 0, 0, 1024, 700 } },
        { "wider only: as wide, moved left", { 100, 50, 1200, 500 }, small, { 0, 50, 1024, 500 } },
        { "taller only: as high, moved up", { 100, 50, 600, 900 }, small, { 100, 0, 600, 700 } },
        { "fits in size, runs off right and bottom: moved in", { 700, 500, 500, 300 }, small, { 524, 400, 500, 300 } },
        { "runs off left and top: moved in", { -40, -20, 500, 300 }, small, { 0, 0, 500, 300 } },
        { "on the second display, off its right: moved in there", { 2900, 100, 600, 400 }, second, { 2600, 100, 600, 400 } },
        { "over the second display's panel: moved below it", { 2000, 0, 600, 400 }, second, { 2000, 30, 600, 400 } },
        { "larger than the second display: its usable area", { 1900, 0, 1400, 1100 }, second, { 1920, 30, 1280, 994 } },
        { "no area known: kept", { 200, 100, 1600, 1000 }, { 0, 0, 0, 0 }, { 200, 100, 1600, 1000 } },
    };
    for (const FitCase& c : cases) {
        const SDL_Rect got = DesignScreen::fittedFrame(c.frame, c.area);
        EXPECT_EQ(text(got), text(c.fitted)) << c.what;
    }
}

struct DisplayCase {
    const char* what;
    SDL_Rect frame;
    // Index into the list of displays, or -1 when the frame overlaps none of them.
    int display;
};

TEST(app_windowfit, aFrameBelongsToTheDisplayItCoversMost)
{
    const std::vector<SDL_Rect> displays { { 0, 0, 1024, 700 }, { 1024, 0, 1920, 1080 } };
    // Overlap area decides, not the top-left corner: the 1600 x 1000 frame at 200,100 covers 824 x
    // 600 = 494400 pixels of the first display but 776 x 980 = 760480 of the second.
    const DisplayCase cases[] = {
        { "inside the first", { 200, 100, 600, 400 }, 0 },
        { "larger than the first, from its inside", { 200, 100, 1600, 1000 }, 1 },
        { "top-left on the first, most of it on the second", { 900, 100, 800, 600 }, 1 },
        { "most of it on the first", { 100, 100, 1000, 500 }, 0 },
        { "partly above the first", { 100, -50, 400, 300 }, 0 },
        { "inside the second", { 1500, 300, 800, 600 }, 1 },
        { "below every display", { 100, 2000, 800, 600 }, -1 },
        { "left of every display", { -900, 100, 800, 600 }, -1 },
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(DesignScreen::displayOfFrame(c.frame, displays), c.display) << c.what;
    EXPECT_EQ(DesignScreen::displayOfFrame({ 0, 0, 100, 100 }, {}), -1) << "no display";
}

}  // namespace
