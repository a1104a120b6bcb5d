// The developer window the main screen creates and initialises: its body from the main UI file,
// one native window however often it is opened, the test notification, the polling check box that
// always comes back checked, and the crash buttons that end the process at once with status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/NotificationManager.h"
#include "graphics/SDLwindow.h"
#include "panels/DeveloperWindow.h"
#include "sui/MultiStateButton.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"

using panelstest::MainWindow;
using panelstest::midX;
using panelstest::midY;

namespace {

// Gives null when the main screen holds no developer window or one of another class, so tests
// assert on it before use. The pointer is borrowed from the main screen and lasts no longer than
// that screen keeps the window.
DeveloperWindow* developer(MainWindow& w) { return dynamic_cast<DeveloperWindow*>(w.screen->developerWindow.get()); }

// Shown as the main screen shows it once the marker file unlocks it.
DeveloperWindow& show(MainWindow& w)
{
    DeveloperWindow* window = developer(w);
    // open() alone leaves the native window hidden, so show() has to follow it. The focus event is
    // pushed by hand, and the frames after it let the queued events and the layout settle before a
    // test reads positions or clicks.
    window->open();
    sui::engine().addScreen(w.screen->developerWindow);
    window->show();
    sui::testkit::pushFocusGained(*window);
    w.frames(6);
    return *window;
}

// Null stands for a missing body as well as an unknown name. The shared pointer from the lookup is
// dropped here, so the result stays valid just as long as the body's tree holds the widget.
sui::Widget* bodyChild(DeveloperWindow& window, const char* name) { return window.body ? window.body->findWidgetByName(name).get() : nullptr; }

void developerWindowClickIn(MainWindow& w, sui::Screen& window, sui::Widget& target)
{
    // The pointer is moved onto the target and given a frame before the click. The centre is
    // worked out again for the click, in case that frame moved the target, and the last frames let
    // the click's effects arrive before the caller checks them.
    sui::testkit::pushMotion(window, midX(target), midY(target));
    w.frames(1);
    sui::testkit::click(w.engine, window, midX(target), midY(target));
    w.frames(3);
}

// A null button, one that is no container and one without a "label" child all give an empty
// string, so a comparison with the expected text fails instead of crashing.
std::string labelOf(sui::Widget* button)
{
    auto* box = dynamic_cast<sui::Container*>(button);
    auto* label = box ? dynamic_cast<sui::TextLabel*>(box->findWidgetByName("label").get()) : nullptr;
    return label ? label->getText() : std::string();
}

}  // namespace

TEST(PanelsDeveloperWindow, TheMainScreenMakesItWithItsBodyAndTheTwoCheckBoxes)
{
    for (const char* theme : { "light", "dark" }) {
        MainWindow w(theme);
        DeveloperWindow* window = developer(w);
        ASSERT_NE(window, nullptr) << "created by its registered class name";
        EXPECT_EQ(window->designScreen, w.screen.get());
        ASSERT_NE(window->body, nullptr);
        EXPECT_EQ(window->body->parent, window);
        EXPECT_EQ(window->title, "Developer Window");
        EXPECT_NE(window->nullPointerDeferenceButton, nullptr);
        EXPECT_NE(window->arrayOutOfBoundsButton, nullptr);
        ASSERT_NE(window->enableCuraCheckBox, nullptr);
        ASSERT_NE(window->pollCheckBox, nullptr);
        EXPECT_EQ(window->pollCheckBox->parent, window->body);
        EXPECT_EQ(labelOf(window->pollCheckBox), "Should printer manager poll");
        EXPECT_EQ(window->pollCheckBox->getState(), 1u);
        EXPECT_TRUE(window->getEnableCuraCheckBoxState()) << "the engine box starts unchecked, in state 0";
        EXPECT_FALSE(window->IsOpen()) << "hidden until unlocked";

        // Comes after the checks above because it opens the window, and they expect it still
        // closed.
        show(w);
        EXPECT_GT(window->size.x, 100.0f);
        EXPECT_GT(window->size.y, 100.0f);
        const std::string folder = sui::testkit::outputDir("panels_developerwindow");
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sui::testkit::screenshot(*window, folder + "/developer-" + theme + ".png"));
    }
}

TEST(PanelsDeveloperWindow, OpeningTwiceMakesOneNativeWindow)
{
    MainWindow w;
    DeveloperWindow* window = developer(w);
    ASSERT_NE(window, nullptr);
    window->open();
    ASSERT_TRUE(window->IsOpen());
    const SDLwindow* first = window->getWindow();
    // The id is compared as well as the pointer, so a native window remade inside the same
    // SDLwindow object would also be noticed.
    const uint32_t id = window->windowId();
    window->open();
    EXPECT_EQ(window->getWindow(), first);
    EXPECT_EQ(window->windowId(), id);
    EXPECT_TRUE(SDL_GetWindowFlags(first->getSDLWindow()) & SDL_WINDOW_HIDDEN) << "showing is the caller's business";
}

TEST(PanelsDeveloperWindow, TheNotificationButtonShowsOneCloudCard)
{
    MainWindow w;
    DeveloperWindow& window = show(w);
    sui::Widget* button = bodyChild(window, "notification");
    ASSERT_NE(button, nullptr);
    // Counted first so that cards already stacked at startup don't matter: the click must add
    // exactly one.
    const size_t before = w.screen->notificationManager->stackedCards().size();
    developerWindowClickIn(w, window, *button);
    auto cards = w.screen->notificationManager->stackedCards();
    ASSERT_EQ(cards.size(), before + 1);
    auto* card = dynamic_cast<sui::Container*>(cards.front().get());
    ASSERT_NE(card, nullptr);
    // Searches depth first, testing a child's own name before going into it. It is a std::function
    // because a lambda held in auto could not call itself by name. A null child is passed over,
    // since the cast of a null pointer is null too.
    std::function<sui::Widget*(sui::Container*)> findTitle = [&](sui::Container* c) -> sui::Widget* {
        for (const auto& child : c->children) {
            if (child && child->name == "title")
                return child.get();
            if (auto* inner = dynamic_cast<sui::Container*>(child.get()))
                if (sui::Widget* found = findTitle(inner))
                    return found;
        }
        return nullptr;
    };
    auto* title = dynamic_cast<sui::TextLabel*>(findTitle(card));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Titleee");
}

TEST(PanelsDeveloperWindow, APollCheckBoxReleaseLeavesItChecked)
{
    MainWindow w;
    DeveloperWindow& window = show(w);
    ASSERT_NE(window.pollCheckBox, nullptr);
    const unsigned engineState = window.enableCuraCheckBox->getState();
    developerWindowClickIn(w, window, *window.pollCheckBox);
    // Checked after each click, not just at the end: a box that simply toggled would go 1, 0, 1
    // and look right after the second.
    EXPECT_EQ(window.pollCheckBox->getState(), 1u);
    developerWindowClickIn(w, window, *window.pollCheckBox);
    EXPECT_EQ(window.pollCheckBox->getState(), 1u);
    EXPECT_EQ(window.enableCuraCheckBox->getState(), engineState) << "the copy does not drive the box it was cloned from";
    developerWindowClickIn(w, window, *window.enableCuraCheckBox);
    EXPECT_NE(window.enableCuraCheckBox->getState(), engineState);
    // The getter is the inverse of what its name suggests: it gives true while the box is in state
    // 0.
    EXPECT_EQ(window.getEnableCuraCheckBoxState(), window.enableCuraCheckBox->getState() == 0);
}

TEST(PanelsDeveloperWindow, CrashButtonsEndTheProcessAtOnceWithStatusOne)
{
    // The threadsafe style runs the test program afresh for each death test instead of carrying on
    // from a bare fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : { "nullPointerDeferenceButton", "arrayOutOfBoundsButton" }) {
        // The body runs in a child process. If the button failed to end it, exit(0) would give
        // status 0 and also run the atexit handler, failing both conditions. An ordinary exit(1)
        // would match the status but print the handler's text, so the output check catches it.
        EXPECT_EXIT(
            {
                MainWindow w;
                DeveloperWindow& window = show(w);
                // Shutdown work registered with the C library must not run either.
                std::atexit([] { std::fputs("orderly-exit-ran\n", stderr); });
                developerWindowClickIn(w, window, *bodyChild(window, name));
                std::fputs("still running\n", stderr);
                std::exit(0);
            },
            testing::ExitedWithCode(1), testing::Not(testing::HasSubstr("orderly-exit-ran")))
            << name;
    }
}

TEST(PanelsDeveloperWindow, AReleaseThatDidNotBeginOnACrashButtonDoesNothing)
{
    MainWindow w;
    DeveloperWindow& window = show(w);
    sui::Widget* crash = bodyChild(window, "nullPointerDeferenceButton");
    sui::Widget* other = bodyChild(window, "notification");
    ASSERT_TRUE(crash && other);
    // Press and release are pushed separately because the click helper does both in one place. The
    // frames between them let the press settle on the notification button before the pointer moves
    // to the crash button.
    sui::testkit::pushButton(w.engine, window, true, midX(*other), midY(*other));
    w.frames(2);
    sui::testkit::pushMotion(window, midX(*crash), midY(*crash));
    w.frames(1);
    sui::testkit::pushButton(w.engine, window, false, midX(*crash), midY(*crash));
    w.frames(2);
    // Reaching this line is the check itself, as a crash button that fired would have ended the
    // whole test process.
    SUCCEED() << "still running";
}

TEST(PanelsDeveloperWindow, EscapePutsTheWindowAwayAndTheNextUnlockShowsItAgain)
{
    MainWindow w;
    DeveloperWindow& window = show(w);
    ASSERT_FALSE(window.isHidden());
    sui::testkit::pushKey(window, SDLK_ESCAPE);
    sui::testkit::pushKey(window, SDLK_ESCAPE, 0, false);
    w.frames(2);
    EXPECT_TRUE(window.isHidden()) << "Escape closes the window";
    EXPECT_NE(w.screen->developerWindow, nullptr) << "only hidden: its state is kept";
    // Goes through open() again on the same kept object, so the reference taken earlier still
    // refers to the window being checked.
    show(w);
    EXPECT_FALSE(window.isHidden());
}
