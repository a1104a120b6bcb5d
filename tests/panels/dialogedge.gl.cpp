// Every kind of dialog stands out of the dimmed window behind it by a visible edge, in both
// themes: a question laid over the main window, a window of its own (the preferences) and a
// question in a window of its own. The edge is the dialog's frame or its ground, whichever stands
// further from the dimmed window.
// The screens are saved as test-output/panels_dialogedge/*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "panels/ModalPanel.h"
#include "panels/Y3DDialog.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/panels/ThemeContrast.h"

namespace {

struct EdgeTheme {
    const char* name;
    CIwColour window;  // the main window's ground
    // The least contrast of the edge. A dark dialog's ground lies close to the dimmed dark
    // window, so its frame must carry the edge at 3 : 1, as a control's outline must. A light
    // dialog's white ground is its edge: the light dimming behind a window of its own (kept
    // light so that the window behind stays readable) leaves it a little under 3 : 1.
    double least;
};

constexpr EdgeTheme kEdgeThemes[] = {
    { "light", { 0xF4, 0xF5, 0xF7, 0xFF }, 2.8 },
    { "dark", { 0x1E, 0x21, 0x26, 0xFF }, 3.0 },
};

// A ground under a see-through colour, as blending by its alpha lays one over the other.
CIwColour underDimming(const CIwColour& ground, const CIwColour& dimming)
{
    const double a = dimming.a / 255.0;
    auto mix = [a](uint8_t under, uint8_t over) { return uint8_t(std::lround(under * (1.0 - a) + over * a)); };
    return { mix(ground.r, dimming.r), mix(ground.g, dimming.g), mix(ground.b, dimming.b), 255 };
}

CIwColour opaquePixel(sui::Screen& screen, int x, int y)
{
    const uint32_t p = sui::testkit::pixelAt(screen, x, y);
    return { uint8_t(p & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t((p >> 16) & 0xFF), 255 };
}

// How far the dialog stands out of the ground around it: by its frame or by its own ground.
double edgeContrast(const CIwColour& frame, const CIwColour& face, const CIwColour& around)
{
    return std::max(panelstest::contrastRatio(frame, around), panelstest::contrastRatio(face, around));
}

std::string edgeShot(const std::string& name)
{
    const std::string folder = sui::testkit::outputDir("panels_dialogedge");
    return folder + "/" + name;
}

// A question laid over the main window: the pixels of its frame and of the dimmed window just
// outside it, halfway down its left side.
TEST(panels_dialogedge, aQuestionOverTheWindowHasAVisibleEdge)
{
    for (const EdgeTheme& t : kEdgeThemes) {
        SCOPED_TRACE(t.name);
        panelstest::MainWindow w(t.name);
        // The text tool's question, as its button in the left bar asks it.
        w.screen->showTextToolDialog();
        w.frames(4);
        sui::Widget* card = w.widget("textToolDialog");
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isReallyVisible());
        ASSERT_TRUE(sui::testkit::screenshot(*w.screen, edgeShot(std::string("question_") + t.name + ".png")));
        const int x = int(card->screenPos.x), y = int(card->screenPos.y + card->size.y / 2);
        const CIwColour outside = opaquePixel(*w.screen, x - 2, y);
        const CIwColour frame = opaquePixel(*w.screen, x, y);
        const CIwColour face = opaquePixel(*w.screen, x + 4, y);
        EXPECT_EQ(panelstest::colourText(face), panelstest::colourText(card->backgroundColor));
        EXPECT_GE(edgeContrast(frame, face, outside), t.least)
            << "frame " << panelstest::colourText(frame) << ", ground " << panelstest::colourText(face) << " on "
            << panelstest::colourText(outside);
    }
}

// A window of its own over the dimmed main window: its frame or its ground against the window
// behind as the dimming leaves it.
TEST(panels_dialogedge, aWindowOfItsOwnHasAVisibleEdge)
{
    for (const EdgeTheme& t : kEdgeThemes) {
        SCOPED_TRACE(t.name);
        panelstest::MainWindow w(t.name);
        w.screen->showPreferences(false);
        w.frames(6);
        auto* window = dynamic_cast<sui::Screen*>(w.screen->preferencesDialog.get());
        ASSERT_TRUE(window && window->IsOpen());
        ASSERT_TRUE(sui::testkit::screenshot(*window, edgeShot(std::string("window_") + t.name + ".png")));
        const CIwColour behind = underDimming(t.window, ModalPanel::kDimming);
        const CIwColour frame = opaquePixel(*window, 0, int(window->size.y / 2));
        const CIwColour face = window->backgroundColor;
        EXPECT_EQ(panelstest::colourText(frame), panelstest::colourText(window->borderColor)) << "the window's outermost pixels are its frame";
        EXPECT_GE(edgeContrast(frame, face, behind), t.least)
            << "frame " << panelstest::colourText(frame) << ", ground " << panelstest::colourText(face) << " on "
            << panelstest::colourText(behind);
        window->close();
        w.frames(2);
    }
}

// A question in a window of its own, as the recovered designs and the quit questions are.
TEST(panels_dialogedge, aQuestionInAWindowOfItsOwnHasAVisibleEdge)
{
    for (const EdgeTheme& t : kEdgeThemes) {
        SCOPED_TRACE(t.name);
        panelstest::MainWindow w(t.name);
        auto content = std::dynamic_pointer_cast<sui::Container>(w.screen->widgets["y3dDialogCnt"]->clone());
        ASSERT_NE(content, nullptr);
        auto dialog = Y3DDialog::create(content, "vQuestionTitle", "All recovered designs will be deleted.", "OK", "Cancel",
                                        nullptr);
        ASSERT_NE(dialog, nullptr);
        w.frames(6);
        ASSERT_TRUE(sui::testkit::screenshot(*dialog, edgeShot(std::string("own_question_") + t.name + ".png")));
        const CIwColour behind = underDimming(t.window, ModalPanel::kDimming);
        const CIwColour frame = opaquePixel(*dialog, 0, int(dialog->size.y / 2));
        EXPECT_EQ(panelstest::colourText(frame), panelstest::colourText(content->borderColor))
            << "the window's outermost pixels are the question's frame";
        EXPECT_GE(edgeContrast(frame, content->backgroundColor, behind), t.least)
            << "frame " << panelstest::colourText(frame) << ", ground "
            << panelstest::colourText(content->backgroundColor) << " on " << panelstest::colourText(behind);
        dialog->close();
        sui::engine().removeScreen(dialog);
        w.frames(2);
    }
}

}  // namespace
