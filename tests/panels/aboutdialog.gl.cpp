// The About window opened from Help > About on the real main window: the name with the version
// and the build, the link to the maker's site, OK that closes it and brings the main window back,
// and a second opening that only reopens what the first one built.
#include <gtest/gtest.h>

#include "panels/AboutDialog.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"

using panelstest::FakeBrowser;
using panelstest::MainWindow;
using panelstest::midX;
using panelstest::midY;

namespace {

// Gives null when the screen's about window is missing or of another class. The screen keeps
// ownership, so the pointer is good only while `w` lives.
AboutDialog* about(MainWindow& w) { return dynamic_cast<AboutDialog*>(w.screen->aboutDialog.get()); }

// Dereferences about(w) unchecked, so the window must exist before this is called.
sui::Container* information(MainWindow& w) { return dynamic_cast<sui::Container*>(about(w)->findWidgetByName("informationContainer").get()); }

sui::Widget* bottomChild(MainWindow& w, const char* name)
{
    auto* bottom = dynamic_cast<sui::Container*>(information(w)->findWidgetByName("bottom").get());
    return bottom ? bottom->findWidgetByName(name).get() : nullptr;
}

// A null or a widget of another class gives a marker text instead of a crash, so the comparison in
// the test fails with a readable message.
std::string textOf(sui::Widget* w)
{
    auto* label = dynamic_cast<sui::TextLabel*>(w);
    return label ? label->getText() : std::string("(not a label)");
}

// The ASSERT_ macros need a void function, and a failure here returns from this helper only, not
// from the test that called it.
void openFromHelpMenu(MainWindow& w)
{
    ASSERT_NE(w.screen->helpMenu, nullptr);
    ASSERT_TRUE(sui::testkit::chooseMenuItem(*w.screen->helpMenu, "AboutY3D"));
    // The about window is a screen of its own, so focus is pushed to it and not to the main
    // window.
    sui::testkit::pushFocusGained(*w.screen->aboutDialog);
    w.frames(6);
}

// MainWindow::click sends its events to the main screen; this one sends them to the given window.
// The frame between motion and click lets the pointer arrive before the button goes down.
void clickIn(MainWindow& w, sui::Screen& window, sui::Widget& target)
{
    sui::testkit::pushMotion(window, midX(target), midY(target));
    w.frames(1);
    sui::testkit::click(w.engine, window, midX(target), midY(target));
    w.frames(3);
}

}  // namespace

TEST(PanelsAboutDialog, ShowsTheNameWithTheVersionAndTheBuild)
{
    for (const char* theme : { "light", "dark" }) {
        // A new main window for each theme; the last one is taken off the engine at the end of its
        // turn.
        MainWindow w(theme);
        ASSERT_NE(about(w), nullptr) << "the main UI file's about window is an AboutDialog";
        openFromHelpMenu(w);
        AboutDialog& window = *about(w);
        EXPECT_TRUE(window.IsOpen());
        EXPECT_EQ(window.designScreen, w.screen.get());
        EXPECT_EQ(textOf(information(w)->findWidgetByName("nameAndVersionNumber").get()), "Tarnivell 3D 1.2.287");
        EXPECT_EQ(textOf(bottomChild(w, "buildNumber")), "3719091d_2022-09-20");
        ASSERT_NE(window.caption, nullptr);
        EXPECT_EQ(window.caption->getText(), "About Tarnivell 3D");
        const std::string folder = sui::testkit::outputDir("panels_aboutdialog");
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sui::testkit::screenshot(window, folder + "/about-" + theme + ".png"));
    }
}

TEST(PanelsAboutDialog, OpeningTwiceBuildsOnceAndSetsTheNameAgain)
{
    MainWindow w;
    openFromHelpMenu(w);
    AboutDialog& window = *about(w);
    auto* name = dynamic_cast<sui::TextLabel*>(information(w)->findWidgetByName("nameAndVersionNumber").get());
    ASSERT_NE(name, nullptr);
    // Holding the shared pointer keeps the first link alive, so a rebuilt one could not land on
    // the same address and pass as equal.
    const std::shared_ptr<sui::Widget> link = window.hyperLink;
    const size_t okListeners = bottomChild(w, "OKButton")->getEventDispatcher()->size();
    // The stale text and the changed title make sure the final check passes only if the second
    // opening writes the label again.
    name->setText("stale");
    window.close();
    w.screen->title = "Tarnivell 3D Beta";
    openFromHelpMenu(w);
    EXPECT_TRUE(window.IsOpen());
    EXPECT_EQ(window.hyperLink, link);
    EXPECT_EQ(bottomChild(w, "OKButton")->getEventDispatcher()->size(), okListeners) << "no second OK listener";
    EXPECT_EQ(name->getText(), "Tarnivell 3D Beta 1.2.287");
}

TEST(PanelsAboutDialog, OkClosesTheWindowAndRestoresTheMainWindow)
{
    MainWindow w;
    openFromHelpMenu(w);
    AboutDialog& window = *about(w);
    sui::Widget* ok = bottomChild(w, "OKButton");
    ASSERT_NE(ok, nullptr);
    clickIn(w, window, *ok);
    EXPECT_FALSE(window.IsOpen());
    EXPECT_TRUE(w.screen->IsOpen());
    EXPECT_FALSE(w.screen->isHidden());
}

TEST(PanelsAboutDialog, TheLinkOpensTheMakersSiteOverHttps)
{
    // Has to be on PATH before the link is clicked, since the click starts xdg-open.
    FakeBrowser browser;
    MainWindow w;
    openFromHelpMenu(w);
    AboutDialog& window = *about(w);
    ASSERT_NE(window.hyperLink, nullptr);
    clickIn(w, window, *window.hyperLink);
    const std::string opened = browser.waitForOpened(1);
    // The script ends each address with a newline, so equality also shows that just one was
    // written by then.
    EXPECT_EQ(opened, w.screen->webPage(DesignScreen::WebPage::Home) + "\n");
    // With start position 0, rfind matches only at the very beginning and gives npos otherwise.
    EXPECT_EQ(opened.rfind("https://", 0), 0u);
}
