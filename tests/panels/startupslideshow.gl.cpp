// The start-up slide show over the real main window: opened by itself once per marker, walked
// with Back and Next, ended by the last page's button, and the mouse-controls form that shows the
// last page alone with "OK".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "app/IStartupSlideShow.h"
#include "panels/StartupSlideShow.h"
#include "sui/PagesContainer.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

class SlideShowTest : public ::testing::Test {
protected:
    SlideShowTest()
    {
        show = std::dynamic_pointer_cast<StartupSlideShow>(main.screen->startupSlideShow);
        std::filesystem::remove(marker());
    }
    ~SlideShowTest() override
    {
        if (show)
            engine().removeScreen(show);
    }

    // After an opening the main screen adds the window to the engine.
    void added()
    {
        engine().addScreen(show);
        pushFocusGained(*show);
        main.frames(8);
    }
    void click(Widget* button)
    {
        ASSERT_TRUE(button);
        pushMotion(*show, midX(*button), midY(*button));
        main.frames(1);
        sui::testkit::click(main.engine, *show, midX(*button), midY(*button));
        main.frames(3);
    }
    void next() { click(show->nextButton); }
    void back() { click(show->backButton.get()); }
    int pageIndex() const
    {
        const auto& pages = show->pages->children;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == show->pages->currentPage)
                return static_cast<int>(i);
        return -1;
    }
    int pageCount() const { return static_cast<int>(show->pages->children.size()); }
    std::string nextText() const { return show->nextButton->getText(); }
    std::string marker() const { return main.screen->dataFolder + "/ViewStartupSlideShow.txt"; }
    void save(const std::string& name) { ASSERT_TRUE(screenshot(*show, outputDir("panels_startupslideshow") + "/" + name)); }

    panelstest::MainWindow main;
    std::shared_ptr<StartupSlideShow> show;
};

TEST_F(SlideShowTest, theMainScreenHoldsTheShowReadyWithItsPages)
{
    ASSERT_TRUE(show);
    EXPECT_EQ(main.screen->slideShow, static_cast<IStartupSlideShow*>(show.get()));
    ASSERT_TRUE(show->pages && show->backButton && show->nextButton && show->firstPage && show->lastPage);
    EXPECT_GE(pageCount(), 2);
    EXPECT_EQ(show->getParentScreen(), main.screen.get());
    auto* version = dynamic_cast<TextLabel*>(static_cast<Container*>(show->firstPage.get())->findWidgetByName("version").get());
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getText(), "Version 1.2.287");
    EXPECT_FALSE(show->IsOpen());
}

TEST_F(SlideShowTest, opensByItselfOncePerMarker)
{
    IStartupSlideShow* slides = show.get();
    ASSERT_TRUE(slides->startFirstTime());
    added();
    EXPECT_TRUE(show->IsOpen());
    EXPECT_EQ(pageIndex(), 0);
    EXPECT_EQ(show->backButton->visibility, Collapsed);
    EXPECT_EQ(nextText(), "Next");
    ASSERT_TRUE(std::filesystem::exists(marker()));
    EXPECT_EQ(std::filesystem::file_size(marker()), 0u);
    save("first_page.png");
    show->close();

    EXPECT_FALSE(slides->startFirstTime());
    EXPECT_FALSE(show->IsOpen());

    // Deleting the marker brings the first-start opening back.
    std::filesystem::remove(marker());
    EXPECT_TRUE(slides->startFirstTime());
    EXPECT_TRUE(show->IsOpen());
}

TEST_F(SlideShowTest, anUnwritableMarkerOpensTheShowAgainNextTime)
{
    std::filesystem::create_directories(main.screen->dataFolder + "/blocked");
    std::filesystem::rename(main.screen->dataFolder + "/blocked", marker());
    // A folder in the marker's place cannot be read as a file nor be written: the show opens.
    EXPECT_TRUE(show->startFirstTime());
    show->close();
    EXPECT_TRUE(show->startFirstTime());
}

TEST_F(SlideShowTest, nextAndBackWalkThePagesAndTheLastButtonCloses)
{
    show->start(false);
    added();
    for (int i = 1; i < pageCount(); ++i) {
        next();
        EXPECT_EQ(pageIndex(), i);
        EXPECT_EQ(show->backButton->visibility, sui::Visible);
        EXPECT_EQ(nextText(), i == pageCount() - 1 ? "Continue" : "Next");
        save("page_" + std::to_string(i + 1) + ".png");
    }
    for (int i = pageCount() - 2; i >= 0; --i) {
        back();
        EXPECT_EQ(pageIndex(), i);
    }
    EXPECT_EQ(show->backButton->visibility, Collapsed);
    EXPECT_EQ(nextText(), "Next");

    while (pageIndex() < pageCount() - 1)
        next();
    EXPECT_TRUE(show->IsOpen());
    next();
    EXPECT_FALSE(show->IsOpen());
}

TEST_F(SlideShowTest, theMouseControlsFormShowsTheLastPageAloneWithOk)
{
    show->start(true);
    added();
    EXPECT_EQ(pageIndex(), pageCount() - 1);
    EXPECT_EQ(show->backButton->visibility, Collapsed);
    EXPECT_EQ(nextText(), "OK");
    save("mouse_controls.png");
    next();
    EXPECT_FALSE(show->IsOpen());

    // The Help menu's opening afterwards starts again on the first page with the usual buttons.
    show->start(false);
    added();
    EXPECT_EQ(pageIndex(), 0);
    EXPECT_EQ(show->backButton->visibility, Collapsed);
    EXPECT_EQ(nextText(), "Next");
}

// The main window waits dimmed behind the show, as behind every question, however the show was
// opened; however it ends (its last button, the caption's close box or Escape), the dimming goes
// with it.
TEST_F(SlideShowTest, theMainWindowIsDimmedWhileTheShowIsOpen)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> end;
    };
    const Case cases[] = {
        { "first start, its last button", [&] { ASSERT_TRUE(show->startFirstTime()); },
          [&] {
              while (pageIndex() < pageCount() - 1)
                  next();
              next();
          } },
        { "help menu, the close box", [&] { show->start(false); }, [&] { click(show->closeButton.get()); } },
        { "mouse controls, Escape", [&] { show->start(true); },
          [&] {
              pushKey(*show, SDLK_ESCAPE);
              pushKey(*show, SDLK_ESCAPE, 0, false);
              main.frames(3);
          } },
    };
    main.frames(2);
    const double alone = meanBrightness(*main.screen);
    ASSERT_GT(alone, 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        added();
        ASSERT_TRUE(show->IsOpen());
        main.frames(2);
        EXPECT_LT(meanBrightness(*main.screen), alone * 0.8) << "the window behind the show is dimmed";
        EXPECT_NE(main.screen->findWidgetByName("slideShowDimming"), nullptr);
        ASSERT_TRUE(screenshot(*main.screen, outputDir("panels_startupslideshow") + "/behind_the_show.png"));
        c.end();
        ASSERT_FALSE(show->IsOpen());
        main.frames(3);
        EXPECT_EQ(main.screen->findWidgetByName("slideShowDimming"), nullptr) << "the dimming is lifted";
        EXPECT_NEAR(meanBrightness(*main.screen), alone, alone * 0.05);
    }
}

TEST_F(SlideShowTest, theCaptionBarsCloseButtonClosesTheShow)
{
    show->start(false);
    added();
    ASSERT_TRUE(show->closeButton);
    click(show->closeButton.get());
    EXPECT_FALSE(show->IsOpen());
    EXPECT_FALSE(engine().quit);
}

}  // namespace

namespace {

// The show walked with the keyboard alone: Right and Space turn to the next page, Left to the one
// before, Tab gives the keyboard to Next and then Back, Return presses the button that has the
// keyboard (Next, the default button, when none has), and Escape closes the show.
class SlideShowKeys : public SlideShowTest {
protected:
    void key(SDL_Keycode k, uint16_t mod = 0)
    {
        pushKey(*show, k, mod);
        pushKey(*show, k, mod, false);
        main.frames(3);
    }
};

TEST_F(SlideShowKeys, theArrowsSpaceReturnTabAndEscapeWalkTheShow)
{
    show->start(false);
    added();
    ASSERT_GE(pageCount(), 3);
    key(SDLK_RIGHT);
    EXPECT_EQ(pageIndex(), 1);
    key(SDLK_SPACE);
    EXPECT_EQ(pageIndex(), 2);
    key(SDLK_LEFT);
    EXPECT_EQ(pageIndex(), 1);
    EXPECT_EQ(show->backButton->visibility, sui::Visible);
    // Return with no button chosen answers as Next.
    key(SDLK_RETURN);
    EXPECT_EQ(pageIndex(), 2);
    // Tab gives the keyboard to Next, a second Tab to Back; Return then presses Back.
    key(SDLK_TAB);
    EXPECT_EQ(engine().getKeyboardFocus().get(), static_cast<Widget*>(show->nextButton));
    key(SDLK_TAB);
    EXPECT_EQ(engine().getKeyboardFocus(), show->backButton);
    key(SDLK_RETURN);
    EXPECT_EQ(pageIndex(), 1);
    // The arrows still turn the pages while a button has the keyboard; Right stops at the last page.
    for (int i = 0; i < pageCount() + 2; ++i)
        key(SDLK_RIGHT);
    EXPECT_EQ(pageIndex(), pageCount() - 1);
    EXPECT_TRUE(show->IsOpen()) << "only the last page's button ends the show";
    save("keys_last_page.png");
    engine().setKeyboardFocus(nullptr);
    key(SDLK_RETURN);
    EXPECT_FALSE(show->IsOpen()) << "Return answers as Continue on the last page";

    show->start(false);
    added();
    key(SDLK_RIGHT);
    key(SDLK_ESCAPE);
    EXPECT_FALSE(show->IsOpen());
    EXPECT_FALSE(engine().quit);
}

// The mouse-controls form has its page alone: the arrows turn nowhere, and Return closes it.
TEST_F(SlideShowKeys, theMouseControlsFormTurnsNoPage)
{
    show->start(true);
    added();
    key(SDLK_LEFT);
    EXPECT_EQ(pageIndex(), pageCount() - 1);
    EXPECT_EQ(nextText(), "OK");
    key(SDLK_RETURN);
    EXPECT_FALSE(show->IsOpen());
}

}  // namespace
