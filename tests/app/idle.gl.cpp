// An application at rest draws nothing. The whole main window, with a model of a million
// triangles in the scene, runs its loop on the test kit's hand-stepped clock as the application
// runs it (frames put on screen, not read back); once it has settled, ten seconds of that clock
// draw no frame in design mode and none in print mode (once its slicing is over), while a pointer
// move over the view still draws one.
#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <string>
#include <thread>

#include "panels/SlicingBarDialog.h"
#include "printing/PSAPrintJob.h"

#include "sui/testkit/SuiTestKit.h"
#include "tests/printui/MainWindowKit.h"
#include "tests/support/LogCapture.h"

using PrintuiMainWindow = printuitest::MainWindow;

namespace {

// 6 faces x 289 x 289 cells x 2 triangles: just over a million.
constexpr unsigned kDivisions = 289;

// The frames drawn on screen while the loop runs `ms` of the clock, 2 ms a turn; each turn runs
// the application's steps as well (the bed list's look at the jobs while the slicing bar is up).
uint64_t framesOver(PrintuiMainWindow& w, uint64_t ms)
{
    const uint64_t before = sui::engine().framesDrawn;
    for (uint64_t t = 0; t < ms; t += 2) {
        sui::engine().step();
        w.fixture.clock.advance(2);
    }
    return sui::engine().framesDrawn - before;
}

// Runs the loop until a whole second of the clock passes without a frame (the first layout, a
// fitted view's animation); false when it never rests.
bool settle(PrintuiMainWindow& w)
{
    for (int second = 0; second < 30; ++second)
        if (framesOver(w, 1000) == 0)
            return true;
    return false;
}

// Steps the print jobs as the main loop does, the loop running beside, until every job is ready
// or failed and the print mode has shown it: the slicing bar has closed. The bar is closed by a
// frame that sees the ready job, and the loop's clock runs far ahead of the slicing engine's, so
// settling on the clock alone could begin before that frame.
bool sliced(PrintuiMainWindow& w)
{
    auto* bar = dynamic_cast<SlicingBarDialog*>(w.screen->slicingBarDialog.get());
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < until) {
        w.screen->printerManager.jobTick();
        bool done = true;
        for (const std::string& id : w.screen->printerManager.getPrintJobList()) {
            const auto job = w.screen->printerManager.getPrintJob(id);
            done = done && job && (job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError);
        }
        if (done && (!bar || !bar->isShown))
            return true;
        framesOver(w, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(app_idle, theMainWindowAtRestDrawsNoFrames)
{
    PrintuiMainWindow w;
    SRscene& scene = w.scene();
    scene.pool->appendMesh(SR3Dshapes::cuboid({ 0, 30, 0 }, { 30, 30, 30 }, kDivisions, 0xfffca01f, false));
    SR3DsceneModel model(unsigned(scene.pool->meshList.size() - 1), scene.pool);
    scene.models.append(model);
    sui::engine().requestRedraw();
    ASSERT_GT(scene.pool->meshList.back().indices.size(), 3u * 1'000'000u);

    ASSERT_TRUE(settle(w)) << "design mode never comes to rest";
    {
        t3dtest::LogCapture log;
        EXPECT_EQ(framesOver(w, 10000), 0u) << "design mode draws while nothing changes; the log meanwhile:\n"
                                            << log.text();
    }
    sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("app_idle") + "/design.png");

    // A pointer move over the view is drawn, and then the window rests again.
    sui::testkit::pushMotion(*w.screen, PrintuiMainWindow::kWidth / 2, PrintuiMainWindow::kHeight / 2);
    EXPECT_GE(framesOver(w, 100), 1u);
    ASSERT_TRUE(settle(w));

    // Print mode slices the scene, its progress bar moving meanwhile: a small model, whose slicing
    // ends soon, takes the large one's place, and the jobs are stepped until they are done.
    scene.models.models.clear();
    w.addBox({ 10, 10, 10 });
    w.screen->setPrintMode();
    ASSERT_TRUE(sliced(w)) << "the print jobs never end, or the slicing bar stays after them";
    ASSERT_TRUE(settle(w)) << "print mode never comes to rest";
    {
        t3dtest::LogCapture log;
        EXPECT_EQ(framesOver(w, 10000), 0u) << "print mode draws while nothing changes; the log meanwhile:\n"
                                            << log.text();
    }
    sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("app_idle") + "/print.png");
    w.screen->setSceneMode();
}

}  // namespace
