// The windows the start-up opens by itself over the main window: the slide show of a user's first
// start, and the import-as window of a design or picture named on the command line. Each is laid
// out over the main window where it stands at that moment, which with a window manager is before
// the manager has framed and placed the main window (on a loaded machine well before): each
// follows the main window until the user moves it, and then stays where the user put it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/SDLwindow.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/MainWindowKit.h"
#include "tests/app/WindowFollowKit.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(app_startwindows, theFirstStartSlideShowFollowsTheMainWindowUntilTheUserMovesIt)
{
    apptest::MainWindow w;
    ASSERT_NO_FATAL_FAILURE(apptest::placeMainWindowAsAsked(w));
    // A user who has not seen the slide show yet: the start's sequence ends with it.
    std::filesystem::remove(w.screen->getDataFolder() + "/ViewStartupSlideShow.txt");
    w.screen->starting = true;
    w.screen->startStep = 0;
    w.screen->start();
    const auto slides = std::dynamic_pointer_cast<sui::Screen>(w.screen->startupSlideShow);
    ASSERT_TRUE(slides && slides->IsOpen()) << "the first start shows the slide show";
    ASSERT_NO_FATAL_FAILURE(apptest::expectCentredOverAskedPlace(w, *slides));

    apptest::expectFollowsUntilDragged(w, *slides, "app_startwindows", "slides.png");
}

TEST(app_startwindows, theImportWindowOfAStartFileFollowsTheMainWindowUntilTheUserMovesIt)
{
    struct Case {
        const char* what;
        const char* file;
        std::shared_ptr<sui::Screen> DesignScreen::*window;
        const char* shot;
    };
    const Case cases[] = {
        { "a design", "shapes/touching-rects.svg", &DesignScreen::trazioFileImportWizard, "design_import.png" },
        { "a picture", "cloudui/grey.png", &DesignScreen::lithophaneImportWizard, "picture_import.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is read once the main window has drawn its first frame, and its window opens
        // over the main window where it stands then.
        apptest::MainWindow w(t3dtest::fixture(c.file));
        const std::shared_ptr<sui::Screen> window = (*w.screen).*c.window;
        ASSERT_TRUE(window && window->IsOpen()) << "the file's import window opened";
        apptest::expectFollowsUntilDragged(w, *window, "app_startwindows", c.shot);
        window->close();
    }
}

}  // namespace
