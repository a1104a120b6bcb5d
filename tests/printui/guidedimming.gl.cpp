// The main window waits dimmed behind the bed-calibration and filament-change guides, as behind
// every other window of ours, in both themes; the dimming goes with the guide. The main window
// behind each is saved as test-output/printui_guidedimming/<guide>_<theme>.png.
#include <gtest/gtest.h>

#include <string>

#include "tests/printui/MainWindowKit.h"

using printuitest::MainWindow;

namespace {

struct DimmingGuide {
    const char* name;
    const char* dimming;  // the name of the layer over the main window
    void (DesignScreen::*start)(std::string printerKey);
    std::shared_ptr<sui::Screen> (*window)(DesignScreen& screen);
};

const DimmingGuide kDimmingGuides[] = {
    { "calibration", "calibrationDimming", &DesignScreen::startCalibrationSlideShow,
      [](DesignScreen& s) { return std::dynamic_pointer_cast<sui::Screen>(s.calibrationSlideShow); } },
    { "filament", "filamentGuideDimming", &DesignScreen::startChangeFilamentSlideShow,
      [](DesignScreen& s) { return std::dynamic_pointer_cast<sui::Screen>(s.changeFilamentSlideShow); } },
};

}  // namespace

TEST(printui_guidedimming, theMainWindowWaitsDimmedBehindEachGuideAndTheDimmingGoesWithIt)
{
    for (const char* theme : { "light", "dark" }) {
        MainWindow w;
        w.settings->theme = theme;
        w.screen->changeTheme();
        w.run(200);
        const double alone = sui::testkit::meanBrightness(*w.screen);
        ASSERT_GT(alone, 0.0);
        for (const DimmingGuide& guide : kDimmingGuides) {
            SCOPED_TRACE(std::string(theme) + ", " + guide.name);
            (w.screen.get()->*guide.start)("Kovo-KV0001");
            const std::shared_ptr<sui::Screen> window = guide.window(*w.screen);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->IsOpen());
            w.run(100);
            EXPECT_NE(w.screen->findWidgetByName(guide.dimming), nullptr);
            EXPECT_LT(sui::testkit::meanBrightness(*w.screen), alone * 0.8) << "the main window is dimmed";
            EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("printui_guidedimming") + "/"
                                                                + guide.name + "_" + theme + ".png"));
            window->close();
            w.run(100);
            EXPECT_EQ(w.screen->findWidgetByName(guide.dimming), nullptr) << "the dimming is lifted";
            EXPECT_NEAR(sui::testkit::meanBrightness(*w.screen), alone, alone * 0.05);
        }
    }
}
