// The main loop at rest in the whole main window: how often it wakes, counted over time stepped by
// hand, each rest as long as the loop asks for. The application's own steps (the cloud's and the
// printers' supervision) wake it once a second; nothing else may add wakes of its own while
// nothing changes, in design mode or with a bed sliced in print mode, with or without a window
// manager to frame the window. Screenshots go to test-output/printui_restwakes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "panels/SlicingBarDialog.h"
#include "printing/PSAPrintJob.h"
#include "printui/MultiPrintPanel.h"
#include "sui/Clock.h"
#include "tests/printui/MainWindowKit.h"

using printuitest::MainWindow;

namespace {

// The application's steps at rest: one a second each, as the application adds them.
class RestAppSteps {
public:
    RestAppSteps()
    {
        for (int& id : ids)
            id = sui::engine().addTurnStep([] {}, [] { return uint64_t(1000); });
    }
    ~RestAppSteps()
    {
        for (int id : ids)
            sui::engine().removeTurnStep(id);
    }
    RestAppSteps(const RestAppSteps&) = delete;
    RestAppSteps& operator=(const RestAppSteps&) = delete;

private:
    int ids[2] { -1, -1 };
};

// Time that passes only while the loop rests, by as much as the rest it asks for.
class RestingClock : public sui::Clock {
public:
    uint64_t now() override { return t; }
    void delay(uint32_t ms) override { t += ms; }
    bool idle(uint32_t ms) override
    {
        // A rest with nothing due lasts to the end of the span counted.
        t = ms == kUntilWoken ? std::max(t, end) : t + ms;
        return true;
    }
    bool restsBetweenPasses() const override { return true; }

    uint64_t t { 0 };
    uint64_t end { 0 };
};

// The loop's turns over `ms` of the window's time, each resting first as long as the loop asks:
// how many times it woke. A turn that did not rest counts too, and a millisecond passes after it.
int restWakesOver(MainWindow& w, uint64_t ms)
{
    sui::testkit::FakeClock& fixtureClock = w.fixture.clock;
    RestingClock clock;
    clock.t = fixtureClock.now();
    clock.end = clock.t + ms;
    sui::Engine::setClock(&clock);
    int wakes = 0;
    while (clock.t < clock.end) {
        const uint64_t before = clock.t;
        sui::engine().step();
        if (clock.t >= clock.end && clock.t != before)
            break;  // it rested past the span: that wake is the next span's
        ++wakes;
        if (clock.t == before)
            ++clock.t;
    }
    fixtureClock.set(clock.t);
    sui::Engine::setClock(&fixtureClock);
    return wakes;
}

bool restBedsSettled(MainWindow& w, int budgetMs = 180000)
{
    PrinterManager& printers = w.screen->printerManager;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    while (std::chrono::steady_clock::now() < until) {
        printers.jobTick();
        bool done = true;
        for (const std::string& id : printers.getPrintJobList()) {
            auto job = printers.getPrintJob(id);
            done = done && job && (job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError);
        }
        if (done)
            return true;
        w.run(17);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

// In print mode with a bed sliced, the printer cards refresh in the turns the application's steps
// bring: the panel's own half-second timer woke the loop twice a second more. Without a window
// manager the main window's frame never comes, and the watch for it looked ten times a second for
// ten seconds.
TEST(printui_restwakes, PrintModeWithABedSlicedWakesOnceASecondAtRest)
{
    MainWindow w;
    RestAppSteps appSteps;
    w.addBox({ 10, 10, 10 });
    w.screen->setPrintMode();
    ASSERT_TRUE(restBedsSettled(w));
    w.turns(300);
    if (auto* dialog = dynamic_cast<SlicingBarDialog*>(w.screen->slicingBarDialog.get()))
        SlicingBarDialog::close(dialog);
    // The preview's first frames and the bed's thumbnail.
    w.turns(2000);
    ASSERT_TRUE(w.screen->isPrintMode());
    ASSERT_NE(w.panel(), nullptr);
    ASSERT_GT(w.panel()->size.x, 0) << "the print panel is not shown";
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("printui_restwakes") + "/print-mode-at-rest.png"));

    // The watch for the window manager's frame, as the window's showing starts it. Here no frame
    // comes (no window manager): the watch gives up after ten seconds.
    w.screen->watchFrameFit();
    ASSERT_GE(w.screen->frameFitStep, 0);
    // Its first second looks often: a frame normally comes then.
    restWakesOver(w, 1000);
    const int waiting = restWakesOver(w, 10000);
    EXPECT_LE(waiting, 11) << "wakes in ten seconds while the frame is waited for";
    EXPECT_EQ(w.screen->frameFitStep, -1) << "the watch for a frame goes on";
    const int atRest = restWakesOver(w, 10000);
    EXPECT_LE(atRest, 11) << "wakes in ten seconds at rest";
    EXPECT_GE(atRest, 9) << "the application's steps stopped waking the loop";

    // A refresh still comes at that pace: a printer the printing service learns of gets its card.
    const int refreshes = w.panel()->statusRefreshCount + w.panel()->fullRefreshCount;
    w.screen->printerManager.statusStamp = w.screen->printerManager.statusStamp.load() + 1;
    restWakesOver(w, 2000);
    EXPECT_GT(w.panel()->statusRefreshCount + w.panel()->fullRefreshCount, refreshes) << "the cards no longer follow the printers";

    // Back in design mode, the hidden panel with no printer active asks for nothing.
    w.screen->setSceneMode();
    w.turns(1000);
    EXPECT_LE(restWakesOver(w, 10000), 11) << "wakes in ten seconds in design mode";
}
