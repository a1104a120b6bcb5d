// The first start of the built application in a new home, on a private X server: the usage-data
// question (answered "no"), the licence agreement (agreed), the start-up slide show paged to its
// end, then the main window. What the user answered is kept, so the next start goes straight to
// the main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

constexpr const char* kSlideShowTitle = "Welcome to Tarnivell 3D";
// The usage-data tick box, from the question window's top-left corner.
constexpr e2etest::WindowPlace kUsageDataTick { 36, 209 };

// The fill of the default (accent) buttons.
bool accent(const ScreenImage::Rgb& p)
{
    return p[2] > 170 && p[0] < 60 && p[1] > 80 && p[1] < 140;
}

// The start-up questions' windows have no title: the one shown now that is not the whole screen.
WindowBox questionWindow(const AppSession& app)
{
    for (const auto& [name, box] : app.visibleWindows())
        if (name.empty() && box.w > 0 && box.w < 1024)
            return box;
    return {};
}

// Whether the window's own light fill shows at its four corners. A window is mapped before it is
// drawn, and until then the screen keeps what was there: the previous question's window, whose
// default button may lie inside the new window's box.
bool painted(const ScreenImage& shot, const WindowBox& box)
{
    const int inset = 4;
    const int xs[] = { box.x + inset, box.x + box.w - 1 - inset };
    const int ys[] = { box.y + inset, box.y + box.h - 1 - inset };
    for (int x : xs)
        for (int y : ys) {
            const ScreenImage::Rgb p = shot.at(x, y);
            if (p[0] < 200 || p[1] < 200 || p[2] < 200)
                return false;
        }
    return true;
}

// The middle of the default button in the window's bottom quarter, where every window of the
// sequence has its buttons; x -1 when there is none or the window is not drawn yet.
e2etest::WindowPlace defaultButton(const WindowBox& box)
{
    const ScreenImage shot = ScreenImage::grab();
    if (!painted(shot, box))
        return { -1, -1 };
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = box.y + box.h * 3 / 4; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (accent(shot.at(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n < 200)
        return { -1, -1 };
    return { static_cast<int>(sx / n), static_cast<int>(sy / n) };
}

// The default button once the window has painted it: a window is mapped a moment before it is
// drawn, longer so on a loaded machine.
e2etest::WindowPlace waitForDefaultButton(const WindowBox& box)
{
    e2etest::WindowPlace place { -1, -1 };
    t3dtest::waitUntil([&] { return (place = defaultButton(box)).x >= 0; }, 20000, 100);
    return place;
}

// Waits for a question window other than `before` (a new window of the sequence) and its paint.
WindowBox waitForNextQuestion(AppSession& app, const WindowBox& before)
{
    WindowBox box;
    const bool shown = t3dtest::waitUntil(
        [&] {
            box = questionWindow(app);
            return box.w > 0 && (box.w != before.w || box.h != before.h);
        },
        60000, 100);
    if (!shown)
        return {};
    app.waitForStillScreen();
    return box;
}

// Whether the box shows the same picture in both grabs.
bool samePicture(const ScreenImage& a, const ScreenImage& b, const WindowBox& box)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = box.y; y < box.y + box.h; y += 2)
        for (int x = box.x; x < box.x + box.w; x += 2)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// Waits until the slide show has left the page `shown` pictured: the next page drawn, or the
// window closed after the last. Only the page above the buttons is compared: the clicked button's
// hover and pressed looks are no new page.
bool waitForNextPage(AppSession& app, const WindowBox& slides, const ScreenImage& shown)
{
    const WindowBox page { slides.x, slides.y, slides.w, slides.h * 3 / 4 };
    return t3dtest::waitUntil(
        [&] { return app.window(kSlideShowTitle).w <= 0 || !samePicture(ScreenImage::grab(), shown, page); }, 20000, 100);
}

std::string settingsText(const AppSession& app) { return t3dtest::TempDir::read(app.sharedFolder() + "/settings.json"); }

TEST(e2e_firststart, theStartUpQuestionsAreAskedOnceAndTheMainWindowFollows)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    // No answers seeded: a home that never ran the application.
    ASSERT_TRUE(app.start({}, false));

    // The usage-data question comes first, with taking part unticked: the user ticks it.
    const WindowBox consent = waitForNextQuestion(app, {});
    ASSERT_GT(consent.w, 0) << "the usage-data question did not show\n" << app.logText();
    EXPECT_FALSE(app.screenshot("firststart_consent").empty());
    EXPECT_LE(app.mainWindow().w, 0) << "the main window showed before the questions were answered";
    app.click(consent.x + kUsageDataTick.x, consent.y + kUsageDataTick.y);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("firststart_consent_ticked").empty());
    const e2etest::WindowPlace carryOn = waitForDefaultButton(consent);
    ASSERT_GE(carryOn.x, 0) << "the question has no Continue button";
    app.click(carryOn.x, carryOn.y);

    // The licence agreement, answered "I agree".
    const WindowBox licence = waitForNextQuestion(app, consent);
    ASSERT_GT(licence.w, 0) << "the licence agreement did not show\n" << app.logText();
    EXPECT_FALSE(app.screenshot("firststart_licence").empty());
    EXPECT_NE(settingsText(app).find("\"pip\":1"), std::string::npos) << "the ticked answer was not stored: " << settingsText(app);
    EXPECT_FALSE(t3dtest::fileExists(app.userFolder() + "/ViewEULA.txt"));
    const e2etest::WindowPlace agree = waitForDefaultButton(licence);
    ASSERT_GE(agree.x, 0) << "the agreement has no I agree button";
    // The default button is the right one of the two.
    EXPECT_GT(agree.x, licence.centreX());
    app.click(agree.x, agree.y);

    // The main window, with the slide show over it; its four pages, each closed with its
    // default button (Next, and Continue on the last).
    ASSERT_TRUE(app.waitForLog("Main window shown")) << app.logText();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(app.userFolder() + "/ViewEULA.txt"); }, 30000));
    WindowBox slides = app.waitForPaintedWindow(kSlideShowTitle);
    ASSERT_GT(slides.w, 0) << "the slide show did not open\n" << app.logText();
    EXPECT_GT(app.mainWindow().w, 0);
    EXPECT_LE(questionWindow(app).w, 0) << "a question window is still shown";
    for (int page = 1; page <= 4; ++page) {
        const e2etest::WindowPlace next = waitForDefaultButton(slides);
        app.waitForStillScreen();
        EXPECT_FALSE(app.screenshot("firststart_slides_" + std::to_string(page)).empty());
        ASSERT_GE(next.x, 0) << "page " << page << " has no Next button";
        const ScreenImage shown = ScreenImage::grab();
        app.click(next.x, next.y);
        ASSERT_TRUE(waitForNextPage(app, slides, shown)) << "page " << page << " stayed after its button was clicked";
    }
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.window(kSlideShowTitle).w <= 0; }, 10000))
        << "the slide show stayed open after its last page" << app.screenshot("firststart_slides_stuck");
    EXPECT_TRUE(t3dtest::fileExists(app.userFolder() + "/ViewStartupSlideShow.txt"));
    ASSERT_TRUE(app.waitForDrawnWindow());
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("firststart_main").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();

    // The next start asks nothing and shows no slides.
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("firststart_second_start").empty());
    EXPECT_LE(questionWindow(app).w, 0) << "a start-up question was asked again";
    EXPECT_LE(app.window(kSlideShowTitle).w, 0) << "the slide show opened again";
    EXPECT_NE(settingsText(app).find("\"pip\":1"), std::string::npos) << settingsText(app);
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

// The same questions answered from the keyboard alone, as many people answer them: each window
// takes the keyboard when it shows, with a window manager and without one; Tab and Shift+Tab move
// a focus ring round the window's controls, Space presses the one it marks, and Return gives the
// highlighted answer (the tick box reached with Tab and ticked with Space, Continue with Return;
// then I agree reached past I do not agree and pressed with Space). The slide show that comes
// next stands centred over the main window, wherever the window manager put that.
class FirstStartKeys : public t3dtest::WithAndWithoutManager {};

TEST_P(FirstStartKeys, theStartUpQuestionsAnswerTheReturnKey)
{
    AppSession& app = *session;
    ASSERT_TRUE(app.start({}, false));

    const WindowBox consent = waitForNextQuestion(app, {});
    ASSERT_GT(consent.w, 0) << "the usage-data question did not show\n" << app.logText();
    ASSERT_GE(waitForDefaultButton(consent).x, 0) << "the question was not drawn";
    EXPECT_FALSE(app.screenshot("firststart_keys_consent" + suffix()).empty());
    // The keys go where the keyboard is, as a person's do: Tab from Continue round to the tick
    // box, Space ticks it, Return answers with the highlighted Continue.
    app.makeCurrent();
    t3dtest::xdotool({ "key", "Tab" });
    t3dtest::xdotool({ "key", "space" });
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("firststart_keys_consent_ticked" + suffix()).empty());
    app.makeCurrent();
    t3dtest::xdotool({ "key", "Return" });
    ASSERT_TRUE(t3dtest::waitUntil([&] { return settingsText(app).find("\"pip\":1") != std::string::npos; }, 30000, 100))
        << "Tab, Space and Return did not tick and answer the usage-data question\n" << settingsText(app) << app.logText();

    const WindowBox licence = waitForNextQuestion(app, consent);
    ASSERT_GT(licence.w, 0) << "the licence agreement did not show\n" << app.logText();
    ASSERT_GE(waitForDefaultButton(licence).x, 0) << "the agreement was not drawn";
    EXPECT_FALSE(app.screenshot("firststart_keys_licence" + suffix()).empty());
    // Tab moves the ring to I do not agree, Shift+Tab back to I agree, and Space agrees.
    app.makeCurrent();
    t3dtest::xdotool({ "key", "Tab" });
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("firststart_keys_licence_decline_focused" + suffix()).empty());
    EXPECT_TRUE(app.running()) << "Tab pressed a button";
    app.makeCurrent();
    t3dtest::xdotool({ "key", "shift+Tab" });
    t3dtest::xdotool({ "key", "space" });
    ASSERT_TRUE(app.waitForLog("Main window shown")) << app.logText();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return t3dtest::fileExists(app.userFolder() + "/ViewEULA.txt"); }, 30000));

    // The slide show stands centred over the main window, also where a window manager placed the
    // main window after the show was laid out over the place asked for. The places are the
    // windows' drawings, which a frame does not move.
    ASSERT_GT(app.waitForPaintedWindow(kSlideShowTitle).w, 0) << "the slide show did not open\n" << app.logText();
    WindowBox main, slides;
    const bool over = t3dtest::waitUntil(
        [&] {
            main = app.windowBox(app.windowId(AppSession::kTitle));
            slides = app.windowBox(app.windowId(kSlideShowTitle));
            return main.w > 0 && slides.w > 0 && std::abs(slides.centreX() - main.centreX()) <= 2
                && std::abs(slides.centreY() - main.centreY()) <= 2;
        },
        30000, 100);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("firststart_keys_slides" + suffix()).empty());
    EXPECT_TRUE(over) << "the slide show at " << slides.x << "," << slides.y << " " << slides.w << "x" << slides.h
                      << " is not centred over the main window at " << main.x << "," << main.y << " " << main.w << "x"
                      << main.h << "\n" << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

INSTANTIATE_TEST_SUITE_P(e2e_firststart, FirstStartKeys, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
