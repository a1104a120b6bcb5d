// A design whose every model the user deleted holds nothing to recover: neither the five-minute
// round nor the end the desktop asks for keeps a copy of it, and the copy a round wrote while it
// still held models goes, so the next start offers no design the user emptied.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scene/SceneAutosaver.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/MainWindowKit.h"

namespace {

size_t copiesIn(const std::string& folder)
{
    size_t copies = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        copies += entry.path().extension() == ".y3d";
    return copies;
}

void autosaveRound(apptest::MainWindow& w)
{
    w.canvas().autosaveChangedScenes();
    if (SceneAutosaver* writer = w.canvas().autosaveWriter())
        writer->finish();
}

TEST(app_emptydesign, aDesignEmptiedOfEveryModelIsNotKeptForRecovery)
{
    struct Case {
        const char* what;
        bool roundWithModels;  // a round copied the design before its models were deleted
        bool endedByDesktop;   // else the next round looks at it
    };
    const Case cases[] = {
        { "the next round after a copy with models", true, false },
        { "the desktop's end after a copy with models", true, true },
        { "the desktop's end, never copied before", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apptest::MainWindow w;
        const std::string folder = w.screen->getDataFolder() + "/autosaves";
        ASSERT_TRUE(w.screen->openSceneFromHD({ w.writeObj("a.obj"), w.writeObj("b.obj", 10.0f) }));
        ASSERT_EQ(w.scene().models.models.size(), 2u);
        if (c.roundWithModels) {
            autosaveRound(w);
            ASSERT_EQ(copiesIn(folder), 1u);
        }
        // Every model deleted: the scene is changed, and empty.
        w.scene().selectAll(true);
        w.scene().deleteSelections(nullptr);
        sui::testkit::runFor(w.fixture, 100);
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("app_emptydesign") + "/emptied.png"));
        ASSERT_TRUE(w.scene().undoHistory.isChanged());
        if (c.endedByDesktop) {
            w.screen->noteUnsavedForRecovery();
            w.screen->keepUnsavedForRecovery(true);
        } else {
            autosaveRound(w);
        }
        EXPECT_EQ(copiesIn(folder), 0u);
    }
}

}  // namespace
