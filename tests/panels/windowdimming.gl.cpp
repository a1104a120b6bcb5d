// The main window waits dimmed behind every window of ours opened over it, as behind every
// question: Help > Licence agreement, Help > About and the Import-as windows of a drawing and of
// an image, in both themes; the dimming goes with the window. Help > Usage data closes on Escape
// as every other window does, and changes nothing. The main window behind each is saved as
// test-output/panels_windowdimming/<window>_<theme>.png.
#include <gtest/gtest.h>

#include <string>

#include "app/IY3DDialog.h"
#include "sui/platform/NfdScript.h"
#include "tests/panels/MainWindowFixture.h"

using panelstest::MainWindow;

namespace {

constexpr const char* kDimmingSuite = "panels_windowdimming";

// Opens a file the way File > Open does with the path chosen in the native dialog.
void openForDimming(MainWindow& w, const std::string& path)
{
    sui::nfd::ScopedNfdScript dialogs;
    sui::nfd::NfdScript::pushAnswer("ok:" + path);
    w.screen->fileCommand("Open");
    w.frames(3);
}

struct DimmingWindow {
    const char* name;
    const char* dimming;  // the name of the layer over the main window
    // Opens the window as the user does; the window opened.
    sui::Screen* (*open)(MainWindow& w);
};

sui::Screen* dimmingFromHelpMenu(MainWindow& w, const char* item, const std::shared_ptr<sui::Screen>& (*window)(MainWindow&))
{
    EXPECT_TRUE(sui::testkit::chooseMenuItem(*w.screen->helpMenu, item)) << item;
    return window(w).get();
}

const DimmingWindow kDimmingWindows[] = {
    { "about", "aboutDimming",
      [](MainWindow& w) {
          return dimmingFromHelpMenu(w, "AboutY3D", [](MainWindow& m) -> const std::shared_ptr<sui::Screen>& { return m.screen->aboutDialog; });
      } },
    { "licence", "eulaDimming",
      [](MainWindow& w) {
          return dimmingFromHelpMenu(w, "SoftwareLicenseAgreement",
                              [](MainWindow& m) -> const std::shared_ptr<sui::Screen>& { return m.screen->eulaDialog; });
      } },
    { "import_as_drawing", "importAsDimming",
      [](MainWindow& w) {
          openForDimming(w, t3dtest::fixture("shapes/design.svg"));
          return w.screen->trazioFileImportWizard.get();
      } },
    { "import_as_image", "lithophaneImportDimming",
      [](MainWindow& w) {
          openForDimming(w, t3dtest::fixture("cloudui/grey.png"));
          return w.screen->lithophaneImportWizard.get();
      } },
};

}  // namespace

TEST(panels_windowdimming, theMainWindowWaitsDimmedBehindEachWindowAndTheDimmingGoesWithIt)
{
    for (const char* theme : { "light", "dark" }) {
        MainWindow w(theme);
        w.frames(10);
        const double alone = sui::testkit::meanBrightness(*w.screen);
        ASSERT_GT(alone, 0.0);
        for (const DimmingWindow& item : kDimmingWindows) {
            SCOPED_TRACE(std::string(theme) + ", " + item.name);
            sui::Screen* window = item.open(w);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->IsOpen());
            w.frames(6);
            EXPECT_NE(w.screen->findWidgetByName(item.dimming), nullptr);
            EXPECT_LT(sui::testkit::meanBrightness(*w.screen), alone * 0.8) << "the main window is dimmed";
            EXPECT_TRUE(w.save(kDimmingSuite, std::string(item.name) + "_" + theme + ".png"));
            window->close();
            w.frames(6);
            EXPECT_EQ(w.screen->findWidgetByName(item.dimming), nullptr) << "the dimming is lifted";
            EXPECT_NEAR(sui::testkit::meanBrightness(*w.screen), alone, alone * 0.05);
        }
    }
}

TEST(panels_windowdimming, escapeClosesTheUsageDataWindowAndChangesNothing)
{
    for (const char* theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        MainWindow w(theme);
        const int pip = w.settings->pip;
        ASSERT_TRUE(sui::testkit::chooseMenuItem(*w.screen->helpMenu, "PerformanceImprovementProgram"));
        const std::shared_ptr<sui::Screen> dialog = w.screen->pipDialog;
        ASSERT_NE(dialog, nullptr);
        sui::testkit::pushFocusGained(*dialog);
        w.frames(6);
        ASSERT_TRUE(dialog->IsOpen());
        EXPECT_NE(w.screen->findWidgetByName("questionDimming"), nullptr);
        EXPECT_TRUE(w.save(kDimmingSuite, std::string("usage_data_") + theme + ".png"));
        // The box ticked the other way: Escape leaves the choice as it was.
        if (auto* box = w.screen->pipOptOutCheckBox)
            box->setState(box->getState() == 1 ? 0 : 1);
        sui::testkit::pushKey(*dialog, SDLK_ESCAPE);
        sui::testkit::pushKey(*dialog, SDLK_ESCAPE, 0, false);
        w.frames(6);
        EXPECT_FALSE(dialog->IsOpen()) << "Escape left the window open";
        EXPECT_EQ(w.settings->pip, pip);
        EXPECT_EQ(w.screen->findWidgetByName("questionDimming"), nullptr) << "the dimming is lifted";
    }
}
