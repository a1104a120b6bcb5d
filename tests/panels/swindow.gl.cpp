// The dialog-window frame: the caption bar from the templates, its drag region, and the close
// button that closes only on a press and release on itself unless the window keeps itself open.
#include <gtest/gtest.h>

#include "panels/SWindow.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

class SWindowTest : public ::testing::Test {
protected:
    SWindowTest()
    {
        window->setWindowTitleKey("vAboutTitle");
        body->name = "body";
        body->width = 360;
        body->height = 160;
        body->backgroundColor = CIwColour { 255, 255, 255, 255 };
        window->init(file.widgets, body);
    }
    void open() { panelstest::show(fixture, window); }
    SDL_HitTestResult hit(int x, int y)
    {
        SDL_Point p { x, y };
        return SWindow::sdlWinHitTest(nullptr, &p, window.get());
    }

    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    std::shared_ptr<SWindow> window = std::make_shared<SWindow>();
    std::shared_ptr<Container> body = std::make_shared<Container>();
};

TEST_F(SWindowTest, framesTheBodyUnderATranslatedCaptionAndIsSaved)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(window->captionBar && window->closeButton && window->caption);
    ASSERT_EQ(window->children.size(), 2u);
    EXPECT_EQ(window->children[0], window->captionBar);
    EXPECT_EQ(window->children[1], body);
    EXPECT_EQ(window->caption->getText(), "About Tarnivell 3D");
    open();
    EXPECT_FLOAT_EQ(window->captionBar->size.x, 360.0f);
    EXPECT_LT(window->captionBar->screenPos.y + window->captionBar->size.y, body->screenPos.y + 1);
    ASSERT_TRUE(screenshot(*window, outputDir("panels_swindow") + "/swindow.png"));
}

TEST_F(SWindowTest, withoutATitleKeyTheCaptionShowsThePlainTitle)
{
    auto plain = std::make_shared<SWindow>();
    plain->setWindowTitle("Printer 1");
    plain->init(file.widgets, std::make_shared<Container>());
    ASSERT_TRUE(plain->caption);
    EXPECT_EQ(plain->caption->getText(), "Printer 1");
}

TEST_F(SWindowTest, theCaptionBarDragsExceptOverTheCloseButton)
{
    open();
    const Widget& close = *window->closeButton;
    const float bottom = window->captionBar->screenPos.y + window->captionBar->size.y;
    EXPECT_EQ(hit(midX(close), midY(close)), SDL_HITTEST_NORMAL);
    EXPECT_EQ(hit(5, midY(close)), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(hit(static_cast<int>(close.screenPos.x) - 1, 0), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(hit(5, static_cast<int>(bottom) - 1), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(hit(5, static_cast<int>(bottom)), SDL_HITTEST_NORMAL);
    EXPECT_EQ(hit(midX(*body), midY(*body)), SDL_HITTEST_NORMAL);
    // A hidden close button leaves the whole bar to dragging.
    window->closeButton->visibility = Hidden;
    EXPECT_EQ(hit(midX(close), midY(close)), SDL_HITTEST_DRAGGABLE);
}

TEST_F(SWindowTest, aHeaderChildBoundsTheDragRegionAndTheCloseButtonStillCloses)
{
    auto framed = std::make_shared<SWindow>();
    auto header = std::make_shared<Container>();
    header->name = "header";
    header->width = 200;
    header->height = 80;
    framed->init(file.widgets, header);
    // A body named "header" is taken as the drag region.
    EXPECT_EQ(framed->captionBar, header);
    ASSERT_TRUE(framed->closeButton);
    panelstest::show(fixture, framed);
    SDL_Point below { 5, static_cast<int>(header->screenPos.y + header->size.y) - 1 };
    EXPECT_EQ(SWindow::sdlWinHitTest(nullptr, &below, framed.get()), SDL_HITTEST_DRAGGABLE);
    panelstest::clickAt(fixture, *framed, midX(*framed->closeButton), midY(*framed->closeButton));
    EXPECT_FALSE(framed->IsOpen());
}

TEST_F(SWindowTest, closesOnlyWhenPressAndReleaseAreBothOnTheCloseButton)
{
    open();
    const Widget& close = *window->closeButton;
    // Pressed on the button, released on the body.
    pushButton(fixture, *window, true, midX(close), midY(close));
    runFor(fixture, 17);
    pushMotion(*window, midX(*body), midY(*body));
    pushButton(fixture, *window, false, midX(*body), midY(*body));
    runFor(fixture, 17);
    EXPECT_TRUE(window->IsOpen());
    // Pressed on the body, released on the button.
    pushButton(fixture, *window, true, midX(*body), midY(*body));
    runFor(fixture, 17);
    pushMotion(*window, midX(close), midY(close));
    pushButton(fixture, *window, false, midX(close), midY(close));
    runFor(fixture, 17);
    EXPECT_TRUE(window->IsOpen());
    // Both on the button: closed, and the object opens again with a fresh window.
    panelstest::clickAt(fixture, *window, midX(close), midY(close));
    EXPECT_FALSE(window->IsOpen());
    open();
    EXPECT_TRUE(window->IsOpen());
}

TEST_F(SWindowTest, aCancelledCloseEventKeepsTheWindowOpen)
{
    int asked = 0;
    window->addListener(EventCode::WindowClose, [](Event& e) {
        ++*static_cast<int*>(e.data);
        e.cancel = true;
    }, &asked);
    open();
    panelstest::clickAt(fixture, *window, midX(*window->closeButton), midY(*window->closeButton));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->IsOpen());
}

TEST_F(SWindowTest, initTwiceLeavesOneCloseListenerAndRegisteredWidgetsCloseAtOnce)
{
    window->init();
    size_t closers = 0;
    for (const auto& r : window->closeButton->getEventDispatcher()->records)
        closers += r.fn == &SWindow::onCloseButtonClick ? 1 : 0;
    EXPECT_EQ(closers, 1u);

    int asked = 0;
    window->addListener(EventCode::WindowClose, [](Event& e) { ++*static_cast<int*>(e.data); }, &asked);
    open();
    auto done = std::make_shared<Widget>();
    window->registerCloseButton(done);
    Event action(EventCode::Action);
    done->dispatch(action, Event::AtTarget);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_EQ(asked, 0);
}

TEST_F(SWindowTest, aCloneKeepsTheFrameSettingsAndFindsItsOwnPartsOnInit)
{
    auto copy = std::dynamic_pointer_cast<SWindow>(window->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->titleKey, "vAboutTitle");
    EXPECT_EQ(copy->closeButton, window->closeButton);
    copy->init();
    ASSERT_TRUE(copy->closeButton);
    EXPECT_NE(copy->closeButton, window->closeButton);
    EXPECT_EQ(copy->closeButton->parent, copy->captionBar.get());
}

}  // namespace

namespace {

// A theme change restyles the main file's widgets in place; an open dialog window's frame and
// caption bar (a copy of its template) follow at the next frame, so no dark caption is left over
// a light window.
TEST_F(SWindowTest, theFrameAndCaptionBarFollowAThemeChange)
{
    ASSERT_TRUE(file.loaded);
    open();
    const CIwColour lightBar = window->captionBar->backgroundColor;
    const CIwColour lightCaption = window->caption->getColor();

    sui::SuiFile dark("ui//design_screen.json");
    dark.themeName = "dark";
    ASSERT_TRUE(dark.loadSourceTable());
    dark.copyStlyesToMap(file.widgets);
    // The theme is changed by a click in the preferences, which brings a frame of every window.
    sui::engine().requestRedraw();
    runFor(fixture, 100);

    const CIwColour darkWindowBackground { 0x1E, 0x21, 0x26, 0xFF };
    const CIwColour darkPanel { 0x26, 0x2A, 0x31, 0xFF };
    const CIwColour darkText { 0xE8, 0xEA, 0xED, 0xFF };
    EXPECT_FALSE(window->captionBar->backgroundColor == lightBar);
    EXPECT_EQ(window->captionBar->backgroundColor.Get(), darkWindowBackground.Get());
    EXPECT_FALSE(window->caption->getColor() == lightCaption);
    EXPECT_EQ(window->caption->getColor().Get(), darkText.Get());
    EXPECT_EQ(window->backgroundColor.Get(), darkPanel.Get());
    ASSERT_TRUE(screenshot(*window, outputDir("panels_swindow") + "/swindow-dark.png"));
}

}  // namespace
