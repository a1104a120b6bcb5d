// The design screen's editing keys as a user types them: each shortcut, pressed after another
// (Duplicate, Copy, Paste, Cut), still reaches the models, on the main window built from the
// application's own UI file.
#include <gtest/gtest.h>

#include "tests/app/MainWindowKit.h"

namespace {

// Presses and releases a key with Control held, as a keyboard sends it: Control goes down first
// and up last.
void typeWithControl(apptest::MainWindow& w, SDL_Keycode key)
{
    sui::testkit::pushKey(*w.screen, SDLK_LCTRL, KMOD_LCTRL);
    sui::testkit::pushKey(*w.screen, key, KMOD_LCTRL);
    sui::testkit::pushKey(*w.screen, key, KMOD_LCTRL, false);
    sui::testkit::pushKey(*w.screen, SDLK_LCTRL, 0, false);
    sui::testkit::runFor(w.fixture, 17 * 3);
}

void typeKey(apptest::MainWindow& w, SDL_Keycode key)
{
    sui::testkit::pushKey(*w.screen, key, 0);
    sui::testkit::pushKey(*w.screen, key, 0, false);
    sui::testkit::runFor(w.fixture, 17 * 3);
}

size_t selectedCount(apptest::MainWindow& w) { return w.scene().models.getSelectedCount(); }

// A key pressed after another shortcut, and the models the scene then holds and has selected.
struct Case {
    const char* name;
    SDL_Keycode first;   // typed with Control
    SDL_Keycode second;  // typed with Control, or alone when secondAlone
    bool secondAlone;
    size_t models;
    size_t selected;
};

class app_shortcuts : public ::testing::TestWithParam<Case> {};

TEST_P(app_shortcuts, aShortcutAfterAnotherActsOnTheSelection)
{
    const Case& c = GetParam();
    apptest::MainWindow w;
    // The window has the keyboard, as the application's main window has once shown.
    sui::testkit::pushFocusGained(*w.screen);
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    sui::testkit::runFor(w.fixture, 17 * 3);
    ASSERT_EQ(w.scene().models.modelCount(), 1u);
    ASSERT_EQ(selectedCount(w), 1u) << "a new cube is selected";

    typeWithControl(w, c.first);
    if (c.secondAlone)
        typeKey(w, c.second);
    else
        typeWithControl(w, c.second);
    EXPECT_EQ(w.scene().models.modelCount(), c.models);
    EXPECT_EQ(selectedCount(w), c.selected);
    EXPECT_FALSE(w.canvas().controlHeld) << "Control was released";
    sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("app_shortcuts") + "/" + c.name + ".png");
}

const Case kCases[] = {
    // Duplicate leaves the copy selected: Delete and Cut take the copy, the original stays.
    { "duplicateThenDelete", SDLK_d, SDLK_DELETE, true, 1, 0 },
    { "duplicateThenBackspace", SDLK_d, SDLK_BACKSPACE, true, 1, 0 },
    { "duplicateThenCut", SDLK_d, SDLK_x, false, 1, 0 },
    { "duplicateThenDuplicate", SDLK_d, SDLK_d, false, 3, 1 },
    { "duplicateThenSelectAll", SDLK_d, SDLK_a, false, 2, 2 },
    // Undo takes the copy, which was the selection, away.
    { "duplicateThenUndo", SDLK_d, SDLK_z, false, 1, 0 },
    { "copyThenDelete", SDLK_c, SDLK_DELETE, true, 0, 0 },
    { "copyThenCut", SDLK_c, SDLK_x, false, 0, 0 },
    { "copyThenPaste", SDLK_c, SDLK_v, false, 2, 1 },
    { "cutThenPaste", SDLK_x, SDLK_v, false, 1, 1 },
};

INSTANTIATE_TEST_SUITE_P(keys, app_shortcuts, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A window opened over the main window takes the keyboard; once it is gone the main window's keys
// reach the 3D view again, although the window system says nothing more of the focus (a window
// that never lost it gets no new focus event).
TEST(app_shortcuts_focus, deleteReachesTheViewAfterAWindowOverTheMainWindowCloses)
{
    apptest::MainWindow w;
    sui::testkit::pushFocusGained(*w.screen);
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    sui::testkit::runFor(w.fixture, 17 * 3);
    ASSERT_EQ(selectedCount(w), 1u);

    auto child = std::make_shared<sui::Screen>();
    child->setWindowWidth(300, sui::Unit::Pt);
    child->setWindowHeight(200, sui::Unit::Pt);
    child->setParentScreen(w.screen.get());
    child->open();
    sui::engine().addScreen(child);
    child->show();
    sui::testkit::runFor(w.fixture, 17 * 3);
    sui::engine().removeScreen(child);
    child.reset();
    sui::testkit::runFor(w.fixture, 17 * 3);

    typeKey(w, SDLK_DELETE);
    EXPECT_EQ(w.scene().models.modelCount(), 0u) << "Delete removed the selected cube";
}

}  // namespace
