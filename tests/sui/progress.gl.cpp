/*
 * Tests a button that steps through image frames and a progress bar in its two modes, using
 * simulated clicks, pixels read back from the screen and a fake clock. Button states are collected
 * by a listener as each action is reported. The waiting bar is judged by how its phase moves while
 * turns are run, which also shows how often the window is drawn. Widgets must be on the screen and
 * laid out before they are clicked or measured.
 */
#include <gtest/gtest.h>

#include <set>

#include "sui/ImageArray.h"
#include "sui/MultiStateButton.h"
#include "sui/ProgressBar.h"
#include "sui/Texture.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

std::vector<unsigned> g_states;
// The state is read while the action is being delivered, so the list also shows that the button
// changes state before it reports. The cast holds only for listeners put on such a button.
void recordState(Event& e) { g_states.push_back(static_cast<MultiStateButton*>(e.source)->getState()); }

class sui_progress : public ::testing::Test, public ScreenTest {
protected:
    sui_progress() { g_states.clear(); }

    // Makes a button with the given number of frames; 0 leaves its image array empty. The textures
    // are blank, as only their number matters here.
    std::shared_ptr<MultiStateButton> button(int frames)
    {
        auto b = std::make_shared<MultiStateButton>();
        b->width = b->height = 32;
        auto a = std::make_shared<ImageArray>();
        a->name = "image";
        a->width = a->height = 32;
        for (int i = 0; i < frames; ++i) {
            textures.push_back(std::make_unique<Texture>(0, 4, 4));
            a->addImage(textures.back().get());
        }
        b->addChild(a);
        b->addListener(EventCode::Action, &recordState, nullptr);
        screen->addChild(b);
        relayout();
        return b;
    }
    // Clicks 5 px inside the top left corner. The position comes from the last layout, so the
    // widget must have been laid out since it was added or moved.
    void clickOn(Widget& w, uint8_t button = SDL_BUTTON_LEFT)
    {
        click(static_cast<int>(w.screenPos.x) + 5, static_cast<int>(w.screenPos.y) + 5, button);
    }

    // Owns the textures that the widgets receive as raw pointers. Each is allocated on its own, so
    // growth of the vector does not move them.
    std::vector<std::unique_ptr<Texture>> textures;
};

// With three frames the state starts at 0 and four clicks give 1, 2, 0, 1. The right button does
// nothing, and a state set beyond the last frame is brought back into range by the next click.
TEST_F(sui_progress, multiStateButtonCyclesThroughItsFrames)
{
    auto b = button(3);
    for (int i = 0; i < 4; ++i)
        clickOn(*b);
    EXPECT_EQ(g_states, (std::vector<unsigned> { 1, 2, 0, 1 }));
    clickOn(*b, SDL_BUTTON_RIGHT);
    EXPECT_EQ(g_states.size(), 4u);
    b->setState(5);
    clickOn(*b);
    EXPECT_EQ(b->getState(), 0u);  // (5 + 1) modulo 3
}

// With no frames there is nothing to take the modulo by, so the click must neither change the
// state nor report an action.
TEST_F(sui_progress, multiStateButtonWithoutFramesKeepsItsState)
{
    auto b = button(0);
    clickOn(*b);
    EXPECT_EQ(b->getState(), 0u);
    EXPECT_TRUE(g_states.empty());
}

// A quarter of 200 px is 50 px, so the pixel at 25 has the bar's colour and the one at 75 shows
// the background. The mask drops the alpha byte before comparing.
TEST_F(sui_progress, determinateBarFillsItsFraction)
{
    auto bar = std::make_shared<ProgressBar>();
    bar->width = 200;
    bar->height = 20;
    bar->color = CIwColour { 214, 69, 69, 255 };
    bar->setIndeterminate(false);
    bar->setValue(0.25f);
    screen->backgroundColor = CIwColour { 255, 255, 255, 255 };
    screen->addChild(bar);
    relayout();
    const std::string png = testkit::outputDir("sui_progress") + "/quarter.png";
    ASSERT_TRUE(testkit::screenshot(*screen, png));
    const int y = static_cast<int>(bar->screenPos.y) + 10;
    const int x = static_cast<int>(bar->screenPos.x);
    EXPECT_EQ(testkit::pixelAt(*screen, x + 25, y) & 0xFFFFFFu, 0x4545D6u);  // RGBA read as little-endian
    EXPECT_EQ(testkit::pixelAt(*screen, x + 75, y) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(sui_progress, indeterminateBarPausesWhileItsParentIsHidden)
{
    auto box = std::make_shared<Container>();
    box->width = 300;
    box->height = 40;
    auto bar = std::make_shared<ProgressBar>();
    bar->width = 200;
    bar->height = 20;
    box->addChild(bar);
    screen->addChild(box);
    relayout();
    // The mode was never set, so this also shows that a new bar starts out as a waiting one.
    ASSERT_TRUE(bar->getAnimation());
    testkit::runFor(fixture, 300);
    const float moving = bar->phase;
    EXPECT_GT(moving, 0.0f);
    // The parent is hidden and not the bar, whose own visibility stays as it was; the animation
    // has to take the parent into account.
    box->visibility = Hidden;
    relayout();
    // Read after the layout pass, so that movement up to the moment of hiding is not mistaken for
    // movement while hidden.
    const float stopped = bar->phase;
    testkit::runFor(fixture, 300);
    EXPECT_FLOAT_EQ(bar->phase, stopped);
    box->visibility = Visible;
    relayout();
    testkit::runFor(fixture, 200);
    EXPECT_NE(bar->phase, stopped);
}

TEST_F(sui_progress, aWaitingBarAloneDrawsTheWindowAtTheIdleRate)
{
    // The blocks and the candy-stick pattern: either moves at every frame drawn, but only at the
    // idle rate (66 ms), never at the fast one.
    textures.push_back(std::make_unique<Texture>(0, 16, 16));
    const struct {
        const char* name;
        Texture* candystick;
    } cases[] = { { "blocks", nullptr }, { "candystick", textures.back().get() } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = std::make_shared<ProgressBar>();
        bar->width = 300;
        bar->height = 12;
        bar->color = CIwColour { 214, 69, 69, 255 };
        bar->candystickImage = c.candystick;
        screen->backgroundColor = CIwColour { 255, 255, 255, 255 };
        screen->addChild(bar);
        relayout();
        ASSERT_TRUE(bar->getAnimation());
        // The frames the loop draws of its own accord over a second on the test's clock, and the
        // pattern's place in each.
        testkit::runFor(fixture, 100, 2);
        // Counting starts after 100 ms of settling, which keeps the frames caused by adding the
        // bar out of the total.
        const uint64_t before = engine().framesDrawn;
        std::set<float> phases;
        // 500 turns of 2 ms each. At one frame per 66 ms a second holds about 15, and the limits
        // of 14 and 16 allow for where the first one falls.
        for (int t = 0; t < 1000; t += 2) {
            const uint64_t drawn = engine().framesDrawn;
            engine().runOnce(false);
            if (engine().framesDrawn != drawn)
                phases.insert(bar->phase);
            fixture.clock.advance(2);
        }
        const uint64_t frames = engine().framesDrawn - before;
        EXPECT_GE(frames, 14u) << "the waiting pattern is not drawn at the idle rate";
        EXPECT_LE(frames, 16u) << "the waiting pattern drives the window at the fast frame rate";
        // The set keeps equal phases once, so it is as large as the frame count only if the
        // pattern stood at a different place in each frame.
        EXPECT_EQ(phases.size(), frames) << "a frame was drawn where the pattern had not moved";
        ASSERT_TRUE(testkit::screenshot(*screen, testkit::outputDir("sui_progress") + "/waiting-" + c.name + ".png"));
        // A bar left on the screen would go on asking for frames and be counted in the next case.
        screen->removeChild(bar);
        relayout();
    }
}

}  // namespace
