#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sui/Clock.h"

namespace sui {
class PopupMenu;
class Screen;
}

// Helpers for driving the toolkit headless in tests: a clock stepped by hand, a mouse state that
// follows the synthetic buttons, event pushers that fill in what SDL itself would, and
// screenshots of what a screen drew.
namespace sui::testkit {

// Time that moves only when told to; the engine's sleeps are counted, not waited.
class FakeClock : public Clock {
public:
    uint64_t now() override { return t; }
    void delay(uint32_t ms) override { slept += ms; }
    // Paces as the base clock does (one counted millisecond) and keeps how long the engine
    // would have rested.
    bool idle(uint32_t ms) override
    {
        lastIdle = ms;
        return Clock::idle(ms);
    }
    // The time stepped passes while the loop rests, as input pushed meanwhile comes at its end;
    // with `busy` set, it was spent drawing, as a slow frame keeps the loop from its queue.
    bool restsBetweenPasses() const override { return !busy; }
    void advance(uint64_t ms) { t += ms; }
    void set(uint64_t ms) { t = ms; }

    uint64_t slept { 0 };
    int64_t lastIdle { -1 };
    bool busy { false };

private:
    uint64_t t { 1000 };
};

// How many samples a pixel the windows a fixture opens draw with.
//
// The application asks for four, to smooth the edges of the 3D view and of the rounded shapes,
// and Mesa's software rasteriser then shades, tests and blends every sample of every frame: about
// two fifths of a window test's processor time, and four times the memory of each window. A test
// of the toolkit, the panels or the application's screens checks what is drawn where and in
// which colour, reading back inside shapes and text, never how an edge is smoothed: its windows
// draw one sample a pixel. A test of the 3D view's own drawing keeps the application's four (its
// picking pass turns multisampling off, which only a multisampled window can check); so do the
// end-to-end tests, which run the application itself.
enum class Samples { one, asTheApplication };

// Starts SDL video and the engine on a resource folder, with a fake clock, a synthetic mouse and
// a fixed display density; undoes all of it when it goes.
class EngineFixture {
public:
    explicit EngineFixture(const std::string& resFolder, float ddpi = 1.0f, Samples samples = Samples::one);
    ~EngineFixture();
    EngineFixture(const EngineFixture&) = delete;
    EngineFixture& operator=(const EngineFixture&) = delete;

    FakeClock clock;
    uint32_t buttons { 0 };  // what SDL_GetMouseState would report
};

// The repository's resources folder (from T3D_SOURCE_DIR, else beside the binary).
std::string resourcesDir();
// Where a test writes what a person may want to look at: <build>/test-output/<name>.
std::string outputDir(const std::string& testName);

// The move carries the buttons the fixture holds when it is pushed.
void pushMotion(const Screen& s, int x, int y);
// clicks: 1 or 2 (0 delivers no click). The fixture's button state follows.
void pushButton(EngineFixture& f, const Screen& s, bool down, int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint8_t clicks = 1);
void pushWheel(const Screen& s, int dy);
void pushKey(const Screen& s, SDL_Keycode key, uint16_t mod = 0, bool down = true, bool repeat = false);
void pushText(const Screen& s, const std::string& text);
// Focus must be pushed by hand without a window manager; closing goes through the close event
// because the pump ignores SDL_QUIT while screens exist.
void pushWindowEvent(const Screen& s, uint8_t event, int data1 = 0, int data2 = 0);
void pushFocusGained(const Screen& s);
void pushClose(const Screen& s);

// A press and release at one point.
void click(EngineFixture& f, const Screen& s, int x, int y, uint8_t clicks = 1);

// One pass of the loop as the application makes it: a frame only where the loop wants one (input,
// a layout, a changed picture, an animation at its own rate), never one that nothing asked for.
// A test that looks at the picture draws its own frame (screenshot, meanBrightness). The loops
// below make their steps with it.
void pass();

// Runs engine steps, the fake clock advancing stepMs each, until done() or the budget is spent on
// both the fake and the real clock; true when done() answered true.
bool runUntil(EngineFixture& f, const std::function<bool()>& done, int budgetMs = 2000, uint64_t stepMs = 17);
// Runs engine steps until done() or the real budget is spent, the fake clock following the real
// time waited and a short sleep between steps: for what comes in real time (another process's
// replies, an SDL timer), where a fake clock run ahead would make every poll timed on it come
// far more often than it does for a user, and the loop would never rest.
bool runUntilInRealTime(EngineFixture& f, const std::function<bool()>& done, int budgetMs = 20000);
// A plain window of this size in pixels, opened, added to the engine and shown.
std::shared_ptr<Screen> openScreen(float width, float height);

// Runs engine steps for a span of fake time.
void runFor(EngineFixture& f, uint64_t fakeMs, uint64_t stepMs = 17);

// Chooses the item of a menu by its id as the native menu bar would: the item's selection event
// with the item as source and target. False when the menu has no such item.
bool chooseMenuItem(PopupMenu& menu, const std::string& id);

// Draws the screen into its back buffer without swapping, reads it back and saves it as PNG.
bool screenshot(Screen& s, const std::string& pngPath);
// Saves a picture a test shows as PNG, with light compression: a run of the suite saves about a
// thousand screenshots, which only a person looks at, and the default compression took four times
// as long for files a third smaller. RGB and RGBA pictures are saved as they are, others as RGBA.
bool savePng(SDL_Surface* surface, const std::string& pngPath);
// The RGBA pixel at (x, y), y from the top, of the screen's last drawing (after screenshot()).
uint32_t pixelAt(Screen& s, int x, int y);
// The mean brightness (0 to 255, the mean of red, green and blue) of the screen as a frame drawn
// now shows it, over a grid of its pixels every 8 pixels; -1 without a window. A window dimmed
// behind a dialog is darker than the same window alone.
double meanBrightness(Screen& s);
// How many pixels differ between two pictures of rows `width` pixels long, and where the first one
// lies, in words for a failure; empty when they are the same.
std::string pictureDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t width);

}  // namespace sui::testkit
