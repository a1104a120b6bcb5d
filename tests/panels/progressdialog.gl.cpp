// Long work's progress over the main window: shown while the work runs on its worker, the bar
// filled as far as the work tells (moving while it cannot), Cancel offered from the dialog's first
// frame, and Cancel or Escape ending the wait at once with the work's result dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/LongWork.h"
#include "panels/ProgressDialog.h"
#include "sui/Engine.h"
#include "sui/ProgressBar.h"
#include "tests/panels/MainWindowFixture.h"

using panelstest::midX;
using panelstest::midY;

namespace {

class ProgressDialogTest : public ::testing::Test {
public:
    ProgressDialogTest() { ProgressDialog::install(); }
    ~ProgressDialogTest() override
    {
        release = true;
        LongWork::waitIdle(30000);
        LongWork::setPresenter({});
    }

    // Runs work that waits for `release` (reporting `fraction`), with `watch` called in every turn
    // of the dialog's wait; the fake clock moves a frame each turn.
    bool runWork(const std::function<void(ProgressDialog&, int turn)>& watch, float fraction = -1.0f)
    {
        int turn = 0;
        const int step = sui::engine().addTurnStep([&] {
            window.engine.clock.advance(17);
            if (ProgressDialog* dialog = ProgressDialog::current())
                watch(*dialog, ++turn);
            if (turn > 2000)
                release = true;  // a test that never ends the wait fails rather than hangs
        });
        const bool finished = LongWork::run("Making the solid…", "flag.svg", [this, fraction](LongWork::State& state) {
            state.fraction = fraction;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ranToEnd = true;
        });
        sui::engine().removeTurnStep(step);
        return finished;
    }

    panelstest::MainWindow window;
    std::atomic<bool> release { false };
    std::atomic<bool> ranToEnd { false };
};

TEST_F(ProgressDialogTest, cancelIsOfferedFromTheFirstFrameAndEndsTheWaitAtOnce)
{
    uint64_t shownAt = 0;
    uint64_t offeredAt = 0;
    bool saved = false;
    const bool finished = runWork([&](ProgressDialog& dialog, int turn) {
        const uint64_t now = window.engine.clock.now();
        if (turn == 1)
            shownAt = now;
        if (!dialog.cancelShown())
            return;
        if (offeredAt == 0) {
            offeredAt = now;
            sui::engine().nextFrameTime = 0;
            sui::engine().runOnce(true);
            saved = window.save("panels_progressdialog", "progress-cancel-offered.png");
            sui::Widget& cancel = *dialog.cancelButton();
            sui::testkit::click(window.engine, *window.screen, midX(cancel), midY(cancel));
        }
    });
    EXPECT_FALSE(finished) << "Cancel ended the wait";
    EXPECT_TRUE(saved);
    EXPECT_EQ(offeredAt, shownAt) << "Cancel came after the dialog's first turn";
    EXPECT_FALSE(ranToEnd) << "the wait ended before the work";
    EXPECT_EQ(ProgressDialog::current(), nullptr);
    for (const auto& child : window.screen->children)
        EXPECT_NE(child->name, "modalPanelLayer") << "nothing of the dialog stays on the window";
}

TEST_F(ProgressDialogTest, escapeCancelsFromTheFirstFrame)
{
    int escapes = 0;
    const bool finished = runWork([&](ProgressDialog& dialog, int turn) {
        if (turn == 1 && dialog.cancelShown()) {
            ++escapes;
            sui::testkit::pushKey(*window.screen, SDLK_ESCAPE);
        }
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(escapes, 1);
}

TEST_F(ProgressDialogTest, finishedWorkEndsTheWaitAndTheBarFollowsTheFraction)
{
    bool indeterminateAtFirst = false;
    float shownValue = -1.0f;
    bool saved = false;
    const bool finished = runWork(
        [&](ProgressDialog& dialog, int turn) {
            auto* bar = dynamic_cast<sui::ProgressBar*>(dialog.panel()->findWidgetByName("body")
                                                            ? static_cast<sui::Container*>(dialog.panel()->findWidgetByName("body").get())
                                                                  ->findWidgetByName("workProgressBar").get()
                                                            : nullptr);
            ASSERT_NE(bar, nullptr);
            if (turn == 1)
                indeterminateAtFirst = bar->isIndeterminate();
            if (turn == 5) {
                shownValue = bar->getValue();
                sui::engine().nextFrameTime = 0;
                sui::engine().runOnce(true);
                saved = window.save("panels_progressdialog", "progress-determinate.png");
                release = true;
            }
        },
        0.4f);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(ranToEnd);
    EXPECT_TRUE(saved);
    EXPECT_FLOAT_EQ(shownValue, 0.4f);
    (void)indeterminateAtFirst;
}

// Work whose fraction stands still draws the window only for what changes on it: the bar's first
// value. Asking for a frame at every turn drew the whole window, and a large
// model behind the dialog, many times a second on the processors the work needed.
TEST_F(ProgressDialogTest, aBarThatDoesNotMoveDrawsNoFrames)
{
    uint64_t framesAtStart = 0;
    uint64_t framesWhileStill = 0;
    bool cancelSeen = false;
    const bool finished = runWork(
        [&](ProgressDialog& dialog, int turn) {
            if (turn == 5)
                framesAtStart = sui::engine().framesDrawn;
            cancelSeen = cancelSeen || dialog.cancelShown();
            // About a second and a half of turns with nothing new.
            if (turn == 95) {
                framesWhileStill = sui::engine().framesDrawn - framesAtStart;
                release = true;
            }
        },
        0.25f);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cancelSeen);
    EXPECT_LE(framesWhileStill, 3u) << "the window is drawn while nothing on it changes";
}

// Work that ends within a moment shows no dialog and draws nothing: the dialog, and the window
// under it drawn again, took the processors the work needed, only to be taken off at once.
// Longer work shows it once the delay has passed. The loop turns all the while.
TEST_F(ProgressDialogTest, onlyWorkThatOutlastsTheDelayShowsTheDialog)
{
    struct Case {
        uint64_t workMs;
        bool shown;
    };
    const Case cases[] = {
        { 0, false },
        { ProgressDialog::kShowDelayMs / 2, false },
        { ProgressDialog::kShowDelayMs - 40, false },
        { ProgressDialog::kShowDelayMs + 100, true },
        { 1000, true },
    };
    // The window's first layout and frames.
    sui::testkit::runFor(window.engine, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workMs);
        release = false;
        ranToEnd = false;
        const uint64_t start = window.engine.clock.now();
        const uint64_t framesBefore = sui::engine().framesDrawn;
        uint64_t shownAt = 0;
        bool layerSeen = false;
        int turns = 0;
        const int step = sui::engine().addTurnStep([&] {
            ++turns;
            const uint64_t now = window.engine.clock.now();
            if (shownAt == 0 && ProgressDialog::current())
                shownAt = now;
            for (const auto& child : window.screen->children)
                layerSeen = layerSeen || child->name == "modalPanelLayer";
            if (now - start >= c.workMs || turns > 5000)
                release = true;
            // From its release the fake time stands still until the work has ended, so that the
            // work ends at its time however slow the worker thread is to see the release.
            if (!release || LongWork::running() == 0)
                window.engine.clock.advance(17);
        });
        const bool finished = LongWork::run("Making the solid…", "flag.svg", [this](LongWork::State&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ranToEnd = true;
        });
        sui::engine().removeTurnStep(step);
        EXPECT_TRUE(finished);
        EXPECT_TRUE(ranToEnd);
        EXPECT_GT(turns, 0) << "the loop did not turn while the work ran";
        EXPECT_EQ(shownAt != 0, c.shown);
        EXPECT_EQ(layerSeen, c.shown);
        if (c.shown) {
            EXPECT_GE(shownAt - start, ProgressDialog::kShowDelayMs);
            EXPECT_LE(shownAt - start, ProgressDialog::kShowDelayMs + 2 * 17);
        } else {
            EXPECT_EQ(sui::engine().framesDrawn, framesBefore) << "a frame was drawn for work that showed nothing";
        }
        // Whatever the dialog did, a frame of now shows nothing of it.
        sui::testkit::runFor(window.engine, 100);
        for (const auto& child : window.screen->children)
            EXPECT_NE(child->name, "modalPanelLayer");
    }
}

}  // namespace
