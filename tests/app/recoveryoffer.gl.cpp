// The offer of recovered designs at start-up comes over the main window and stays over it while
// the window manager settles the main window (it moves and fits a new window after the
// application asked for its place, on a loaded machine well after the offer was first laid out),
// until the user moves the offer: it then stays where the user put it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <string>

#include "graphics/SDLwindow.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/MainWindowKit.h"
#include "tests/app/WindowFollowKit.h"

namespace {

TEST(app_recoveryoffer, theOfferFollowsTheMainWindowUntilTheUserMovesIt)
{
    apptest::MainWindow w;
    ASSERT_NO_FATAL_FAILURE(apptest::placeMainWindowAsAsked(w));
    // A design a run that ended abnormally left.
    const std::string folder = w.screen->getDataFolder() + "/autosaves";
    filesystem::path(folder).mkdirp();
    std::ofstream(folder + "/202612131200001-Left behind.y3d") << "y3d";
    w.screen->checkForAndProcessAutosaves();
    const std::shared_ptr<sui::Screen> offer = w.screen->recoveredDocumentsWindow;
    ASSERT_TRUE(offer && offer->IsOpen());
    ASSERT_NO_FATAL_FAILURE(apptest::expectCentredOverAskedPlace(w, *offer));

    apptest::expectFollowsUntilDragged(w, *offer, "app_recoveryoffer", "offer.png");
}

}  // namespace
