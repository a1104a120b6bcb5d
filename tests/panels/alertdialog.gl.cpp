// The application's alerts: a dialog of its own toolkit over the main window, in the theme, with
// the default button on the right and the Escape button to its left, answered by Enter, Escape
// and a click while the main loop goes on, and by a quit request as Escape would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/SDLwindow.h"
#include "panels/AlertDialog.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"

using gfx::AlertButton;
using gfx::AlertKind;
using gfx::AlertRequest;
using panelstest::midX;
using panelstest::midY;

namespace {

// The buttons of the toolkit's message box kinds, as sui::Engine::showMessageBox makes them.
const std::vector<AlertButton> kOk = { { 0, "OK", true, true } };
const std::vector<AlertButton> kOkCancel = { { 0, "OK", true, false }, { 1, "Cancel", false, true } };
const std::vector<AlertButton> kYesNo = { { 0, "Yes", true, false }, { 1, "No", false, true } };
const std::vector<AlertButton> kYesNoCancel = { { 0, "Yes", true, false }, { 1, "No", false, false }, { 2, "Cancel", false, true } };

std::string alertDialogTextOf(const sui::Widget* w)
{
    auto* label = dynamic_cast<const sui::TextLabel*>(w);
    return label ? label->getText() : std::string();
}

class AlertDialogTest : public ::testing::Test {
public:
    // Shows the alert; once it is up and drawn, `act` runs once in a turn of the nested loop (to
    // look at it and push the user's answer). Each turn moves the fake clock on a frame.
    int ask(const std::vector<AlertButton>& buttons, const std::function<void(AlertDialog&)>& act)
    {
        sui::Engine& engine = sui::engine();
        bool acted = false;
        turns = 0;
        const int step = engine.addTurnStep([&] {
            ++turns;
            window.engine.clock.advance(17);
            AlertDialog* dialog = AlertDialog::current();
            if (!dialog || acted || turns < 3)
                return;
            acted = true;
            // A frame drawn now, so that the dialog's places are those on the screen.
            engine.nextFrameTime = 0;
            engine.runOnce(true);
            act(*dialog);
        });
        const int answer = AlertDialog::present(AlertRequest { AlertKind::Warning, "Tarnivell 3D",
                                                               "Save the changes to \"bracket.y3d\"?", buttons, nullptr });
        engine.removeTurnStep(step);
        EXPECT_TRUE(acted) << "the dialog was never up";
        return answer;
    }
    void clickOn(sui::Widget& w)
    {
        sui::testkit::click(window.engine, *window.screen, midX(w), midY(w));
    }

    panelstest::MainWindow window;
    int turns { 0 };
};

TEST_F(AlertDialogTest, defaultButtonOnTheRightEscapeButtonToItsLeftEveryButtonOnScreen)
{
    struct Case {
        const char* name;
        std::vector<AlertButton> buttons;
        std::vector<std::string> leftToRight;
    };
    const std::vector<Case> cases = {
        { "ok", kOk, { "OK" } },
        { "okcancel", kOkCancel, { "Cancel", "OK" } },
        { "yesno", kYesNo, { "No", "Yes" } },
        { "yesnocancel", kYesNoCancel, { "No", "Cancel", "Yes" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ask(c.buttons, [&](AlertDialog& dialog) {
            EXPECT_EQ(dialog.hostScreen(), std::static_pointer_cast<sui::Screen>(window.screen))
                << "shown in the main window";
            std::vector<std::string> texts;
            float lastX = -1.0f;
            const int w = window.screen->getWindow()->getWidth();
            const int h = window.screen->getWindow()->getHeight();
            for (sui::Widget* b : dialog.buttonsLeftToRight()) {
                if (b->visibility != sui::Visible)
                    continue;
                texts.push_back(alertDialogTextOf(b));
                EXPECT_GT(b->screenPos.x, lastX);
                lastX = b->screenPos.x;
                EXPECT_GE(b->screenPos.x, 0.0f);
                EXPECT_GE(b->screenPos.y, 0.0f);
                EXPECT_LE(b->screenPos.x + b->size.x, float(w));
                EXPECT_LE(b->screenPos.y + b->size.y, float(h));
            }
            EXPECT_EQ(texts, c.leftToRight);
            // Centred on the main window.
            const sui::Container& panel = *dialog.panel();
            EXPECT_NEAR(panel.screenPos.x + panel.size.x / 2, w / 2.0f, 2.0f);
            EXPECT_NEAR(panel.screenPos.y + panel.size.y / 2, h / 2.0f, 2.0f);
            window.save("panels_alertdialog", std::string("alert-") + c.name + "-light.png");
            dialog.answer(dialog.escapeAnswer());
        });
    }
}

TEST_F(AlertDialogTest, enterEscapeAndAClickAnswerAndTheLoopKeepsTurning)
{
    struct Case {
        const char* name;
        std::vector<AlertButton> buttons;
        std::function<void(AlertDialogTest&, AlertDialog&)> answer;
        int expected;
    };
    const std::vector<Case> cases = {
        { "enter takes the default", kYesNoCancel,
          [](AlertDialogTest& t, AlertDialog&) { sui::testkit::pushKey(*t.window.screen, SDLK_RETURN); }, 0 },
        { "keypad enter takes the default", kOkCancel,
          [](AlertDialogTest& t, AlertDialog&) { sui::testkit::pushKey(*t.window.screen, SDLK_KP_ENTER); }, 0 },
        { "escape takes cancel", kYesNoCancel,
          [](AlertDialogTest& t, AlertDialog&) { sui::testkit::pushKey(*t.window.screen, SDLK_ESCAPE); }, 2 },
        { "escape on a lone OK", kOk,
          [](AlertDialogTest& t, AlertDialog&) { sui::testkit::pushKey(*t.window.screen, SDLK_ESCAPE); }, 0 },
        { "a click on No", kYesNoCancel,
          [](AlertDialogTest& t, AlertDialog& d) { t.clickOn(*d.buttonsLeftToRight().front()); }, 1 },
        { "a click on the default", kYesNo,
          [](AlertDialogTest& t, AlertDialog& d) { t.clickOn(*d.buttonsLeftToRight().back()); }, 0 },
        { "a quit request takes the escape answer", kYesNoCancel,
          [](AlertDialogTest&, AlertDialog&) {
              SDL_Event quit {};
              quit.type = SDL_QUIT;
              SDL_PushEvent(&quit);
          },
          2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int answer = ask(c.buttons, [&](AlertDialog& dialog) { c.answer(*this, dialog); });
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(AlertDialog::current(), nullptr);
        EXPECT_EQ(sui::engine().modalDepth(), 0);
        // The dialog's layer is gone from the window.
        for (const auto& child : window.screen->children)
            EXPECT_NE(child->name, "modalPanelLayer");
        // The quit request reaches the main window once the dialog has gone; here it is dropped.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(AlertDialogTest, keysAndClicksBehindTheDialogDoNotReachTheWindow)
{
    // A shortcut (Ctrl+N would open a new tab) and a click on the scene's tab bar wait for the
    // dialog: the window keeps its tabs.
    const size_t tabs = window.screen->canvasWidget->scenes.size();
    ask(kOkCancel, [&](AlertDialog& dialog) {
        sui::testkit::pushKey(*window.screen, SDLK_n, KMOD_CTRL);
        sui::testkit::click(window.engine, *window.screen, 5, 5);
        dialog.answer(1);
    });
    EXPECT_EQ(window.screen->canvasWidget->scenes.size(), tabs);
}

TEST(AlertDialogTheme, theDialogTakesTheThemeOfTheMainWindow)
{
    // Light and dark: the panel's background is the theme's dialog colour.
    struct Case {
        const char* theme;
        uint8_t r, g, b;
    };
    for (const Case c : { Case { "light", 0xFF, 0xFF, 0xFF }, Case { "dark", 0x26, 0x2A, 0x31 } }) {
        SCOPED_TRACE(c.theme);
        panelstest::MainWindow window(c.theme);
        int turns = 0;
        bool looked = false;
        const int step = sui::engine().addTurnStep([&] {
            window.engine.clock.advance(17);
            AlertDialog* dialog = AlertDialog::current();
            if (!dialog || ++turns < 3 || looked)
                return;
            looked = true;
            const sui::Container& panel = *dialog->panel();
            EXPECT_EQ(panel.backgroundColor.r, c.r);
            EXPECT_EQ(panel.backgroundColor.g, c.g);
            EXPECT_EQ(panel.backgroundColor.b, c.b);
            EXPECT_TRUE(window.save("panels_alertdialog", std::string("alert-yesnocancel-") + c.theme + ".png"));
            // The panel is drawn: its middle shows the dialog colour, not the dimmed window.
            const uint32_t pixel = sui::testkit::pixelAt(*window.screen, int(panel.screenPos.x + 12),
                                                         int(panel.screenPos.y + panel.size.y - 12));
            EXPECT_EQ(pixel & 0xFF, c.r);
            dialog->answer(dialog->escapeAnswer());
        });
        AlertDialog::present(AlertRequest { AlertKind::Warning, "Tarnivell 3D",
                                            "Save the changes to \"bracket.y3d\"?", kYesNoCancel, nullptr });
        sui::engine().removeTurnStep(step);
        EXPECT_TRUE(looked);
    }
}

}  // namespace
