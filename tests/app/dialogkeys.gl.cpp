// The keyboard in dialogs and drop-downs of the main window: Return confirms and Escape cancels
// the "Add text" dialog and the preferences window; a drop-down list closes on a choice and on
// Escape; Ctrl+Y redoes as Ctrl+Shift+Z does. The text dialog with a typed text is saved as
// test-output/app_dialogkeys/add_text.png.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/SDLwindow.h"
#include "panels/DynamicToolbar.h"
#include "panels/LeftToolbar.h"
#include "sui/DialogKeys.h"
#include "sui/DropDown.h"
#include "sui/SelectionList.h"
#include "tests/app/MainWindowKit.h"
#include "tests/panels/PanelsTestKit.h"

using apptest::MainWindow;

namespace {

// Leaves out models marked deleted, so the number falls after an undo even if the model stays in
// the vector.
size_t modelCount(MainWindow& w)
{
    const auto& models = w.scene().models.models;
    return size_t(std::count_if(models.begin(), models.end(), [](const SR3DsceneModel& m) { return !m.deleted; }));
}

// Sends the press and the release and then runs the window for 50 ms, so the effects of the key
// can be checked as soon as this returns.
void key(MainWindow& w, sui::Screen& screen, SDL_Keycode k, uint16_t mod = 0)
{
    sui::testkit::pushKey(screen, k, mod);
    sui::testkit::pushKey(screen, k, mod, false);
    sui::testkit::runFor(w.fixture, 50);
}

// Uses ASSERT checks, which need a function returning void. A failure leaves only this helper, and
// the calling test goes on.
void openTextDialog(MainWindow& w)
{
    // The text tool of the left tool bar, clicked.
    auto* left = w.widgets.findWidget<LeftToolbar>("leftToolbar");
    ASSERT_NE(left, nullptr);
    sui::Widget* button = w.widgets.findWidget<sui::Widget>("textToolButton");
    ASSERT_NE(button, nullptr);
    // The pointer is moved onto the button and given time for a frame before the click, as a real
    // mouse would arrive there first.
    sui::testkit::pushMotion(*w.screen, panelstest::midX(*button), panelstest::midY(*button));
    sui::testkit::runFor(w.fixture, 34);
    sui::testkit::click(w.fixture, *w.screen, panelstest::midX(*button), panelstest::midY(*button));
    sui::testkit::runFor(w.fixture, 100);
    ASSERT_TRUE(w.screen->modalLayer) << "the dialog is shown";
}

}  // namespace

// Runs the dialog three times against one starting count: Return brings it to before + 1, keypad
// Enter to before + 2, and Escape leaves it there.
TEST(AppDialogKeys, ReturnAddsTheTypedTextAndEscapeCancelsTheTextDialog)
{
    MainWindow w;
    SDL_StartTextInput();
    sui::testkit::pushFocusGained(*w.screen);
    const size_t before = modelCount(w);

    openTextDialog(w);
    sui::testkit::pushText(*w.screen, "Maker");
    // Lets the typed text arrive before Return is pressed; Return would otherwise confirm a dialog
    // that may still be empty.
    sui::testkit::runFor(w.fixture, 50);
    const std::string dir = sui::testkit::outputDir("app_dialogkeys");
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/add_text.png"));
    key(w, *w.screen, SDLK_RETURN);
    EXPECT_FALSE(w.screen->modalLayer) << "Return closed the dialog";
    ASSERT_EQ(modelCount(w), before + 1) << "and added the text";
    // The added text is also the selected model; a negative index would mean that no text is
    // selected.
    EXPECT_GE(w.scene().models.selectedText(), 0);

    // Keypad Enter does the same; Escape adds nothing.
    openTextDialog(w);
    sui::testkit::pushText(*w.screen, "Second");
    key(w, *w.screen, SDLK_KP_ENTER);
    EXPECT_FALSE(w.screen->modalLayer);
    EXPECT_EQ(modelCount(w), before + 2);
    openTextDialog(w);
    // Something is typed before Escape so that there is a text that could wrongly be added.
    sui::testkit::pushText(*w.screen, "Never");
    key(w, *w.screen, SDLK_ESCAPE);
    EXPECT_FALSE(w.screen->modalLayer) << "Escape closed the dialog";
    EXPECT_EQ(modelCount(w), before + 2);

    // Without a dialog Return and Escape reach no button.
    EXPECT_EQ(sui::dialogkeys::dialogOf(*w.screen), nullptr);
    // With no dialog open the same key must change nothing, so the count is compared once more.
    key(w, *w.screen, SDLK_RETURN);
    EXPECT_EQ(modelCount(w), before + 2);
}

TEST(AppDialogKeys, ReturnAppliesAndEscapeClosesThePreferences)
{
    MainWindow w;
    w.choose(w.screen->editMenu, "Preferences");
    auto prefs = w.screen->preferencesDialog;
    ASSERT_TRUE(prefs && prefs->IsOpen());
    sui::testkit::pushFocusGained(*prefs);
    sui::testkit::runFor(w.fixture, 100);
    // The preferences are a screen of their own, so the key events go to prefs and not to the main
    // screen. Focus and current screen are set again after each opening.
    sui::engine().setCurrentScreen(prefs);
    key(w, *prefs, SDLK_ESCAPE);
    EXPECT_FALSE(prefs->IsOpen()) << "Escape pressed Cancel";

    // Return presses OK: the grid snapping changed in the window is applied and saved.
    w.choose(w.screen->editMenu, "Preferences");
    ASSERT_TRUE(prefs->IsOpen());
    sui::testkit::pushFocusGained(*prefs);
    sui::testkit::runFor(w.fixture, 100);
    sui::engine().setCurrentScreen(prefs);
    auto* theme = w.widgets.findWidget<sui::DropDown>("prefThemeDropDown");
    ASSERT_NE(theme, nullptr);
    // The setting followed here is the theme: it is chosen in the drop-down, and the settings must
    // hold it once Return has closed the window.
    ASSERT_TRUE(theme->selectItem("dark"));
    key(w, *prefs, SDLK_RETURN);
    EXPECT_FALSE(prefs->IsOpen()) << "Return pressed OK";
    EXPECT_EQ(w.settings->theme, "dark") << "OK applied the window";
}

TEST(AppDialogKeys, ADropDownClosesOnAChoiceAndOnEscape)
{
    MainWindow w;
    sui::testkit::pushFocusGained(*w.screen);
    // The bar's edit mode list has to be drawn before it can be clicked, so a cube is added and
    // the tool bar refreshed first.
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    w.canvas().updateToolbar(true);
    sui::testkit::runFor(w.fixture, 100);
    auto* bar = w.widgets.findWidget<DynamicToolbar>("dynamicToolbar");
    ASSERT_NE(bar, nullptr);
    sui::DropDown* modes = bar->editModeDropDown;
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->isDrawn());
    // Presses and releases separately, because the list must appear on the press and survive the
    // release. The first is checked inside, and the second is the return value, so callers can
    // assert on it.
    auto open = [&] {
        const int x = panelstest::midX(*modes), y = panelstest::midY(*modes);
        sui::testkit::pushMotion(*w.screen, x, y);
        sui::testkit::runFor(w.fixture, 34);
        sui::testkit::pushButton(w.fixture, *w.screen, true, x, y);
        sui::testkit::runFor(w.fixture, 50);
        const bool shownOnPress = sui::engine().popup != nullptr;
        sui::testkit::pushButton(w.fixture, *w.screen, false, x, y);
        sui::testkit::runFor(w.fixture, 100);
        EXPECT_TRUE(shownOnPress);
        return sui::engine().popup != nullptr;
    };

    ASSERT_TRUE(open());
    const std::string dir = sui::testkit::outputDir("app_dialogkeys");
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/edit_mode_open.png"));
    // The row is looked up only while the list is open, since its position on the screen is needed
    // for the click.
    std::shared_ptr<sui::Widget> rotation = modes->popupList->findWidgetByName("rotation");
    ASSERT_TRUE(rotation);
    sui::testkit::pushMotion(*w.screen, panelstest::midX(*rotation), panelstest::midY(*rotation));
    sui::testkit::runFor(w.fixture, 50);
    sui::testkit::click(w.fixture, *w.screen, panelstest::midX(*rotation), panelstest::midY(*rotation));
    sui::testkit::runFor(w.fixture, 100);
    EXPECT_EQ(sui::engine().popup, nullptr) << "a choice closes the list";
    // 3 is the edit mode that the "rotation" row selects; the same number after the later Escape
    // shows that closing the list chose nothing.
    EXPECT_EQ(w.scene().editMode, 3);

    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/edit_mode_chosen.png"));
    ASSERT_TRUE(modes->isDrawn());
    // The list is opened a second time after the mode has changed; on failure the message gives
    // the drop-down's position and width.
    ASSERT_TRUE(open()) << modes->screenPos.x << "," << modes->screenPos.y << " " << modes->size.x;
    key(w, *w.screen, SDLK_ESCAPE);
    EXPECT_EQ(sui::engine().popup, nullptr) << "Escape closes the list";
    EXPECT_EQ(w.scene().editMode, 3) << "without choosing";
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/edit_mode_closed.png"));
}

TEST(AppDialogKeys, CtrlYRedoesAsCtrlShiftZDoes)
{
    MainWindow w;
    sui::testkit::pushFocusGained(*w.screen);
    const size_t before = modelCount(w);
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    ASSERT_EQ(modelCount(w), before + 1);
    // One key combination that must redo, with the name shown when its round fails.
    struct Redo {
        const char* name;
        SDL_Keycode key;
        uint16_t mod;
    };
    const Redo redos[] = { { "Ctrl+Y", SDLK_y, KMOD_LCTRL }, { "Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT } };
    for (const Redo& redo : redos) {
        SCOPED_TRACE(redo.name);
        // Each round undoes the cube and brings it back, so the count goes from before + 1 to
        // before and up again. The next shortcut then starts from the same state.
        key(w, *w.screen, SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(modelCount(w), before) << "Ctrl+Z undid the cube";
        key(w, *w.screen, redo.key, redo.mod);
        EXPECT_EQ(modelCount(w), before + 1) << "redone";
    }
    // The menu still shows one shortcut for Redo.
    EXPECT_EQ(w.screen->editMenu->findItemByName("Redo")->getKeyText(), "Ctrl+Shift+Z");
}

// The scene's models stay drawn in the main window while a dialog window is open over it.
// Saved as test-output/app_dialogkeys/models_under_preferences.png.
TEST(AppDialogKeys, ModelsStayInViewWhileADialogWindowIsOpen)
{
    MainWindow w;
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    w.scene().selectAll(false);
    sui::testkit::runFor(w.fixture, 100);
    const std::string dir = sui::testkit::outputDir("app_dialogkeys");
    // The model's blue, counted over the whole window, also where the window waits dimmed.
    auto bluePixels = [&](const std::string& png) {
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/" + png));
        int count = 0;
        const int width = w.screen->getWindow()->getWidth(), height = w.screen->getWindow()->getHeight();
        // Steps of 2 in both directions sample a quarter of the pixels, so a count of 100 stands
        // for roughly 400 pixels on the screen.
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) {
                // Red is in the lowest byte, then green, then blue.
                const uint32_t p = sui::testkit::pixelAt(*w.screen, x, y);
                const int r = int(p & 0xff), g = int((p >> 8) & 0xff), b = int((p >> 16) & 0xff);
                // A pixel with red 60, green 110 and blue 200 counts: blue is over 120 and more
                // than 30 above green. A grey of 150 in all three fails, as its red is not below
                // 100.
                count += b > 120 && r < 100 && g > 60 && b > g + 30;
            }
        return count;
    };
    const int before = bluePixels("models_alone.png");
    ASSERT_GT(before, 100) << "the cube is drawn";
    w.choose(w.screen->editMenu, "Preferences");
    ASSERT_TRUE(w.screen->preferencesDialog->IsOpen());
    sui::testkit::runFor(w.fixture, 200);
    const int during = bluePixels("models_under_preferences.png");
    // Half the earlier count is enough, which leaves room for pixels lost to dimming: with 4000
    // before, more than 2000 must remain. A cube that is no longer drawn would bring the count
    // close to zero.
    EXPECT_GT(during, before / 2) << "the cube vanished while the window was open";
    w.screen->preferencesDialog->close();
    sui::testkit::runFor(w.fixture, 100);
}
