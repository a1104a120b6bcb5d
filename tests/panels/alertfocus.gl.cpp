// The application's questions take the keyboard as its other dialogs do: Tab and Shift+Tab move a
// focus ring round the buttons from the default one, Space presses the marked button, and Return
// and Escape keep their own answers wherever the ring stands. The ring stands out from the dialog
// in both themes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "panels/AlertDialog.h"
#include "panels/DialogFocus.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/Contrast.h"

using gfx::AlertButton;
using gfx::AlertKind;
using gfx::AlertRequest;

namespace {

// Left to right on screen: No, Cancel, Yes (the default).
const std::vector<AlertButton> kAlertFocusYesNoCancel = { { 0, "Yes", true, false }, { 1, "No", false, false }, { 2, "Cancel", false, true } };

struct Key {
    SDL_Keycode key;
    uint16_t modifiers { 0 };
};

std::string alertFocusTextOf(const sui::Widget* w)
{
    auto* label = dynamic_cast<const sui::TextLabel*>(w);
    return label ? label->getText() : std::string();
}

double contrast(uint32_t a, uint32_t b)
{
    return t3dtest::contrastRatio(t3dtest::srgbOfPixel(a), t3dtest::srgbOfPixel(b));
}

// Shows the question; once it is up, `act` runs at turn `at` of the nested loop and `look` two
// turns later, when the keys it pushed have been handled. Each turn moves the fake clock a frame.
int ask(panelstest::MainWindow& window, const std::function<void(AlertDialog&)>& act,
        const std::function<void(AlertDialog&)>& look = {})
{
    sui::Engine& engine = sui::engine();
    int turns = 0;
    const int step = engine.addTurnStep([&] {
        window.engine.clock.advance(17);
        AlertDialog* dialog = AlertDialog::current();
        if (!dialog)
            return;
        ++turns;
        if (turns == 3)
            act(*dialog);
        if (turns == 6 && look)
            look(*dialog);
        if (turns > 200)
            dialog->answer(-2);  // a test whose keys never answer fails rather than hangs
    });
    const int answer = AlertDialog::present(
        AlertRequest { AlertKind::Warning, "Tarnivell 3D", "Save the changes to \"bracket.y3d\"?", kAlertFocusYesNoCancel, nullptr });
    engine.removeTurnStep(step);
    return answer;
}

void press(panelstest::MainWindow& window, const std::vector<Key>& keys)
{
    for (const Key& k : keys) {
        sui::testkit::pushKey(*window.screen, k.key, k.modifiers);
        sui::testkit::pushKey(*window.screen, k.key, k.modifiers, false);
    }
}

TEST(AlertFocus, tabMovesTheRingSpacePressesItReturnAndEscapeKeepTheirAnswers)
{
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int expected;
    };
    const std::vector<Case> cases = {
        { "space on the start presses the default", { { SDLK_SPACE } }, 0 },
        { "tab wraps round to the leftmost button", { { SDLK_TAB }, { SDLK_SPACE } }, 1 },
        { "shift+tab moves left", { { SDLK_TAB, KMOD_SHIFT }, { SDLK_SPACE } }, 2 },
        { "tab twice, then back", { { SDLK_TAB }, { SDLK_TAB }, { SDLK_TAB, KMOD_SHIFT }, { SDLK_SPACE } }, 1 },
        { "return keeps the default answer", { { SDLK_TAB }, { SDLK_RETURN } }, 0 },
        { "escape keeps its answer", { { SDLK_TAB }, { SDLK_ESCAPE } }, 2 },
    };
    panelstest::MainWindow window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string startedOn;
        const int answer = ask(window, [&](AlertDialog& dialog) {
            startedOn = alertFocusTextOf(dialog.focusedControl());
            press(window, c.keys);
        });
        EXPECT_EQ(startedOn, "Yes") << "the focus starts on the default button";
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(AlertFocus, theRingMarksTheButtonAndStandsOutInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        panelstest::MainWindow window(theme);
        bool looked = false;
        ask(
            window, [&](AlertDialog&) { press(window, { { SDLK_TAB } }); },
            [&](AlertDialog& dialog) {
                looked = true;
                const sui::Widget* marked = dialog.focusedControl();
                ASSERT_NE(marked, nullptr);
                EXPECT_EQ(alertFocusTextOf(marked), "No");
                sui::engine().nextFrameTime = 0;
                sui::engine().runOnce(true);
                ASSERT_TRUE(window.save("panels_alertfocus", std::string("alert-focus-") + theme + ".png"));
                // The ring's line left of the button, against the dialog's face just outside it.
                const float out = panels::DialogFocus::kRingGap + panels::DialogFocus::kRingWidth * 0.5f;
                const int y = static_cast<int>(marked->screenPos.y + marked->size.y / 2);
                const int ringX = static_cast<int>(std::lround(marked->screenPos.x - out - 0.5f));
                const uint32_t ring = sui::testkit::pixelAt(*window.screen, ringX, y);
                const uint32_t face = sui::testkit::pixelAt(*window.screen, ringX - 4, y);
                EXPECT_GE(contrast(ring, face), 4.5) << std::hex << ring << " on " << face;
                dialog.answer(dialog.escapeAnswer());
            });
        EXPECT_TRUE(looked);
    }
}

}  // namespace
