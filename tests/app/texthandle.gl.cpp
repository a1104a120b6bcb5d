// A 3D text's own marker (the red connector with its letter at the text's foot) in the real main
// window: it shows while the text is selected and leaves with the selection, whichever way the
// selection is dropped, as the edit box does. The screenshots go to
// <build>/test-output/app_texthandle/.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/app/MainWindowKit.h"

namespace {

// Pixels of the marker's red inside the 3D view of the last screenshot. Nothing else there is
// red: the letters are drawn in the model colour, the bed in its own, the edit box in black and
// white.
int redPixelsInView(apptest::MainWindow& w)
{
    const SR3Dcanvas& view = w.canvas();
    int n = 0;
    for (int y = int(view.screenPos.y); y < int(view.screenPos.y + view.size.y); ++y)
        for (int x = int(view.screenPos.x); x < int(view.screenPos.x + view.size.x); ++x) {
            const uint32_t p = sui::testkit::pixelAt(*w.screen, x, y);
            const int r = int(p & 0xff), g = int(p >> 8 & 0xff), b = int(p >> 16 & 0xff);
            n += r > 190 && g < 90 && b < 90;
        }
    return n;
}

}  // namespace

TEST(AppTextHandle, TheTextsMarkerLeavesWithTheSelection)
{
    apptest::MainWindow w;
    const std::string dir = sui::testkit::outputDir("app_texthandle");
    struct Case {
        const char* name;
        std::function<void()> deselect;
    };
    const Case cases[] = {
        { "select_none", [&] { w.choose(w.screen->editMenu, "DeselectAll"); } },
        { "ctrl_shift_a",
          [&] {
              sui::testkit::pushKey(*w.screen, SDLK_a, KMOD_LCTRL | KMOD_LSHIFT);
              sui::testkit::pushKey(*w.screen, SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, false);
          } },
        { "click_beside",
          [&] {
              // Near the view's lower left corner, where neither the bed nor a model lies.
              const SR3Dcanvas& view = w.canvas();
              sui::testkit::click(w.fixture, *w.screen, int(view.screenPos.x) + 80,
                                  int(view.screenPos.y + view.size.y) - 80);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.scene().createText3D("Hello", 0, nullptr);
        sui::testkit::runFor(w.fixture, 100);
        ASSERT_GE(w.scene().models.selectedText(), 0) << "the new text is selected";
        ASSERT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/" + c.name + "_selected.png"));
        EXPECT_GT(redPixelsInView(w), 10) << "the selected text shows its marker";

        c.deselect();
        sui::testkit::runFor(w.fixture, 100);
        ASSERT_EQ(w.scene().models.getSelectedCount(), 0u);
        ASSERT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/" + c.name + ".png"));
        EXPECT_EQ(redPixelsInView(w), 0) << "no marker of a text that is not selected";
    }
}
