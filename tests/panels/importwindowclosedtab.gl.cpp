// The import-as window and the lithophane wizard wait for the user without holding on to the tab
// they merge into: a design or image is merged into an open tab, the user closes that tab (and
// opens another) while the window waits, then answers. A kind still brings the import, in a new
// tab named after the file as when it is opened on its own, and leaves the other tab alone;
// Cancel leaves no scene behind. Runs clean under the address sanitizer and valgrind.
#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "panels/LithophaneImportWizard.h"
#include "panels/ObjectTabBar.h"
#include "panels/TrazioFileImportWizard.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using panelstest::MainWindow;
using panelstest::midX;
using panelstest::midY;

namespace {

constexpr const char* kImportWindowClosedTabSuite = "panels_importwindowclosedtab";
// The No button of the save question a changed tab asks on closing.
constexpr int kNoButton = 1;

const char* const kCube = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\n"
                          "v 0 0 10\nv 10 0 10\nv 10 10 10\nv 0 10 10\n"
                          "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                          "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";

// A press and release on a button of a window, as a user's.
void click(MainWindow& w, SWindow& window, const sui::Widget& button)
{
    sui::testkit::pushMotion(window, midX(button), midY(button));
    w.frames(1);
    sui::testkit::click(w.engine, window, midX(button), midY(button));
    w.frames(3);
}

size_t importWindowClosedTabTabCount(const MainWindow& w) { return w.screen->canvasWidget->sceneList().size(); }

struct Case {
    const char* name;
    bool image;   // the lithophane wizard, else the import-as window
    bool answer;  // a kind, else Cancel
    const char* expectedTab;
};

}  // namespace

TEST(panels_importwindowclosedtab, answeringAfterTheMergeTabClosedBringsTheFileToANewTabOrNothing)
{
    const Case cases[] = {
        { "design-kind", false, true, "design" },
        { "design-cancel", false, false, nullptr },
        { "image-kind", true, true, "portrait" },
        { "image-cancel", true, false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w;
        t3dtest::TempDir dir;
        auto* designWindow = dynamic_cast<TrazioFileImportWizard*>(w.screen->trazioFileImportWizard.get());
        auto* imageWindow = dynamic_cast<LithophaneImportWizard*>(w.screen->lithophaneImportWizard.get());
        auto* bar = dynamic_cast<ObjectTabBar*>(w.screen->objectTabBar);
        ASSERT_TRUE(designWindow && imageWindow && bar);
        SWindow& window = c.image ? static_cast<SWindow&>(*imageWindow) : *designWindow;

        // A tab of its own to merge into, beside the first one.
        const std::string obj = dir.write("box.obj", kCube);
        ASSERT_TRUE(w.screen->openSceneFromHD(obj.c_str(), true, nullptr));
        ASSERT_EQ(importWindowClosedTabTabCount(w), 2u);
        SRscene* merged = &w.scene();
        ASSERT_EQ(merged->models.models.size(), 1u);

        std::string file;
        if (c.image) {
            file = dir.file("portrait.png");
            const auto image = shapetest::greyImage(32, 24, [](unsigned col, unsigned) { return int(col * 8); });
            ASSERT_TRUE(shapetest::writeImage(file, image, shapetest::ImageFile::Png));
        } else {
            file = t3dtest::fixture("shapes/design.svg");
        }
        EXPECT_EQ(w.screen->importFiles(merged, { file }, 0, 2), -1);
        w.frames(3);
        ASSERT_TRUE(window.IsOpen());
        EXPECT_EQ(c.image ? imageWindow->targetScene() : designWindow->targetScene(), merged);

        // The user closes the tab the window was to add to, and opens a new one, while it waits.
        gfx::AlertSink::takeRecords();
        gfx::AlertSink::pushAnswer(kNoButton);
        bar->closeCurrentTab();
        EXPECT_EQ(gfx::AlertSink::takeRecords().size(), 1u) << "the changed tab asks to be saved";
        ASSERT_EQ(importWindowClosedTabTabCount(w), 1u);
        EXPECT_EQ(c.image ? imageWindow->targetScene() : designWindow->targetScene(), nullptr)
            << "the closed tab is not the window's any more";
        w.screen->newFile();
        w.frames(2);
        SRscene* fresh = &w.scene();
        ASSERT_EQ(importWindowClosedTabTabCount(w), 2u);
        ASSERT_TRUE(window.IsOpen());

        if (c.image)
            click(w, window, c.answer ? *imageWindow->flatButton : *imageWindow->cancelButton);
        else
            click(w, window, c.answer ? *designWindow->extrusionButton : *designWindow->cancelButton);

        EXPECT_FALSE(window.IsOpen());
        EXPECT_TRUE(w.screen->temporaryScenes.empty()) << "no scene made for the answer is left over";
        EXPECT_TRUE(fresh->models.models.empty()) << "the tab opened meanwhile is not the target";
        if (!c.answer) {
            EXPECT_EQ(importWindowClosedTabTabCount(w), 2u);
            EXPECT_EQ(&w.scene(), fresh);
            EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
            continue;
        }
        ASSERT_EQ(importWindowClosedTabTabCount(w), 3u) << "the import arrives in a tab of its own";
        SRscene& arrived = w.scene();
        EXPECT_NE(&arrived, fresh);
        EXPECT_GE(arrived.sceneId, 0);
        EXPECT_FALSE(arrived.models.models.empty());
        EXPECT_EQ(arrived.models.getSelectedCount(), arrived.models.models.size()) << "the new models are selected";
        EXPECT_EQ(w.screen->selectedTabDisplayName(), c.expectedTab);
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "no error shown";
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir(kImportWindowClosedTabSuite) + "/" + c.name + ".png"));
    }
}
