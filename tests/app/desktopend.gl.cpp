// The desktop ends the run (logout, shutdown) while the file named on the command line is being
// read or placed: its models join the first tab on the main loop, and the end is taken at the next
// turn, before any frame has shown them. A file the user never saw in a tab is not kept as a
// design to recover; once a frame has shown it, it is kept as any changed design is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sui/testkit/SuiTestKit.h"
#include "tests/app/MainWindowKit.h"

namespace {

size_t keptDesigns(const std::string& folder)
{
    size_t kept = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        kept += entry.path().extension() == ".y3d";
    return kept;
}

TEST(app_desktopend, aStartFileNoFrameHasShownIsNotKeptForRecovery)
{
    struct Case {
        const char* what;
        bool drawn;
        size_t kept;
    };
    const Case cases[] = {
        { "the end asked for while the file was placed", false, 0u },
        { "the end after a frame showed the file", true, 1u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apptest::MainWindow w;
        // The file named at start-up, read on the turn after the window's first frame.
        w.screen->startupFile = w.writeObj("cube.obj");
        w.screen->startupFilePending = true;
        w.screen->framesBeforeShown = sui::engine().framesDrawn + 1;
        w.screen->openStartupFileWhenDrawn();
        ASSERT_FALSE(w.screen->startupFilePending);
        ASSERT_EQ(w.scene().models.models.size(), 1u);
        ASSERT_TRUE(w.scene().undoHistory.isChanged());
        if (c.drawn) {
            const uint64_t before = sui::engine().framesDrawn;
            ASSERT_TRUE(sui::testkit::runUntil(w.fixture, [&] { return sui::engine().framesDrawn > before; }));
            EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("app_desktopend") + "/start_file_shown.png"));
        }
        // What the application does when the desktop asks it to end: it notes the designs to
        // keep, then keeps them.
        w.screen->noteUnsavedForRecovery();
        w.screen->keepUnsavedForRecovery(true);
        EXPECT_EQ(keptDesigns(w.screen->getDataFolder() + "/autosaves"), c.kept);
    }
}

}  // namespace
