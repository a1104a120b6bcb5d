// The print bed of the G-code preview in the whole main window takes a theme chosen while the
// program runs at once, as the 3D view's bed does: its grid, division, rim and brim colours are
// the view's of the new theme, and the rim drawn on the screen is the new theme's, none of it the
// theme in which the bed was made. The screens are saved as test-output/printui_previewbedtheme/*.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "printui/GCODEModelsWidget.h"
#include "scene/grid3d.h"
#include "tests/printui/MainWindowKit.h"

using printuitest::MainWindow;

namespace {

struct Rgb {
    int r, g, b;
};

// The bed rim of each theme, as the main file's themes give it.
constexpr Rgb kLightRim { 0x16, 0x7C, 0x8C };
constexpr Rgb kDarkRim { 0x2F, 0xA3, 0xB5 };

bool near(uint32_t pixel, const Rgb& c)
{
    const int r = int(pixel & 0xFF), g = int((pixel >> 8) & 0xFF), b = int((pixel >> 16) & 0xFF);
    return std::abs(r - c.r) <= 6 && std::abs(g - c.g) <= 6 && std::abs(b - c.b) <= 6;
}

// How many pixels of the widget's area (every second one each way) are of the colour.
int countNear(sui::Screen& screen, const sui::Widget& w, const Rgb& c)
{
    int n = 0;
    for (int y = int(w.screenPos.y); y < int(w.screenPos.y + w.size.y); y += 2)
        for (int x = int(w.screenPos.x); x < int(w.screenPos.x + w.size.x); x += 2)
            n += near(sui::testkit::pixelAt(screen, x, y), c) ? 1 : 0;
    return n;
}

struct ThemeCase {
    const char* made;  // the theme in which the preview's bed is made
    const char* then;  // the theme chosen afterwards
    Rgb madeRim;
    Rgb thenRim;
};

const ThemeCase kCases[] = {
    { "dark", "light", kDarkRim, kLightRim },
    { "light", "dark", kLightRim, kDarkRim },
};

TEST(printui_previewbedtheme, theBedOfThePreviewTakesAThemeChosenAfterItWasMade)
{
    for (const ThemeCase& c : kCases) {
        SCOPED_TRACE(std::string(c.made) + " then " + c.then);
        MainWindow w;
        auto* preview = dynamic_cast<GCODEModelsWidget*>(w.screen->gcodePreviewWidget);
        ASSERT_NE(preview, nullptr);
        w.settings->theme = c.made;
        w.screen->changeTheme();
        // The print panel gives the preview the printer's round bed, in the theme of the moment.
        preview->newGrid(0, CIwFVec3(0, 0, 0), CIwFVec3(65, 65, 130));
        // The preview in the 3D view's place, as print mode shows a sliced bed.
        w.screen->canvasWidget->visibility = sui::Collapsed;
        preview->visibility = sui::Visible;
        sui::engine().update();
        w.run(100);
        ASSERT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("printui_previewbedtheme") + "/made_" + c.made + ".png"));
        ASSERT_GT(countNear(*w.screen, *preview, c.madeRim), 100) << "the bed's rim is drawn in the theme it was made in";

        w.settings->theme = c.then;
        w.screen->changeTheme();
        w.run(100);
        const SR3Dcanvas& view = *w.screen->canvasWidget;
        ASSERT_TRUE(preview->grid);
        EXPECT_EQ(preview->grid->gridColour, view.gridColour.Get());
        EXPECT_EQ(preview->grid->divColour, view.gridDivColour.Get());
        EXPECT_EQ(preview->grid->rimColour, view.gridRimColour.Get());
        EXPECT_EQ(preview->grid->brimColour, view.gridBrimColour.Get());
        ASSERT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("printui_previewbedtheme") + "/then_" + c.then + ".png"));
        EXPECT_GT(countNear(*w.screen, *preview, c.thenRim), 100) << "the rim in the theme chosen";
        EXPECT_EQ(countNear(*w.screen, *preview, c.madeRim), 0) << "nothing of the rim is left in the theme before";
    }
}

}  // namespace
