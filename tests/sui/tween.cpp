/*
 * Drives small tween managers by hand with chosen time steps and checks the values written into
 * plain local variables, so no window or real clock is involved. A test registers a target
 * variable through Tween, with options after the end value and END closing the list, then calls
 * Update and reads the variable back. Update's return value tells whether something was already
 * running, and size() shows when finished or cancelled tweens have left the manager. The easing
 * curves are checked apart from this, as direct function calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sui/Tween.h"

using namespace IwTween;

namespace {

// The callbacks are plain functions, so their counts live at file scope and outlast a test; a test
// that reads one sets it to zero first.
int g_starts = 0;
int g_completes = 0;
void onStart(CTween*) { ++g_starts; }
void onComplete(CTween*) { ++g_completes; }

TEST(sui_tween, linearFloatStepsAndFinishes)
{
    // Quarter steps are exact in binary, so four of them add up to exactly 1.0 and the last one
    // finishes the tween.
    CTweenManager m;
    float f = 0.0f;
    m.Tween(1.0f, FLOAT, &f, 10.0, END);
    float expected[] = { 2.5f, 5.0f, 7.5f, 10.0f };
    for (int i = 0; i < 4; ++i) {
        m.Update(0.25f);
        EXPECT_FLOAT_EQ(f, expected[i]);
    }
    EXPECT_EQ(m.size(), 0u);
}

TEST(sui_tween, delayHoldsTheStart)
{
    CTweenManager m;
    float f = 0.0f;
    g_starts = 0;
    // The elapsed time goes 0.25, 0.45, 0.55, so the third update is the first to pass the 0.5
    // delay and fire the start callback.
    m.Tween(1.0f, FLOAT, &f, 10.0, DELAY, 0.5, ONSTART, &onStart, END);
    EXPECT_FALSE(m.Update(0.25f));
    EXPECT_FALSE(m.Update(0.2f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(g_starts, 0);
    EXPECT_FALSE(m.Update(0.1f));  // first step: not yet running before it
    EXPECT_EQ(g_starts, 1);
    EXPECT_TRUE(m.Update(0.1f));
}

TEST(sui_tween, fromAndDelta)
{
    CTweenManager m;
    float f = 1.0f;
    int i = 5;
    // FROM swaps the ends: f jumps to 0 and runs back to the 1 it held. DELTA adds to the start
    // value, so i ends at 5 + 10 = 15.
    m.Tween(1.0f, FLOAT, &f, 0.0, FROM, END);
    m.Tween(1.0f, INT, &i, 10, DELTA, END);
    m.Update(0.0f);
    EXPECT_FLOAT_EQ(f, 0.0f);
    m.Update(1.0f);
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_EQ(i, 15);
}

TEST(sui_tween, yoyoRunsBackAndCompletesAtEveryWrap)
{
    CTweenManager m;
    float f = 0.0f;
    g_completes = 0;
    auto t = m.Tween(1.0f, FLOAT, &f, 10.0, YOYO, ONCOMPLETE, &onComplete, END);
    m.Update(0.5f);
    EXPECT_FLOAT_EQ(f, 5.0f);
    m.Update(0.75f);  // t = 1.25: wraps, odd cycle runs back
    EXPECT_EQ(g_completes, 1);
    EXPECT_FLOAT_EQ(f, 7.5f);
    m.Update(0.5f);  // t = 0.75 into the second cycle
    EXPECT_FLOAT_EQ(f, 2.5f);
    m.Update(0.5f);  // wraps again, forward
    EXPECT_EQ(g_completes, 2);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(m.size(), 1u);
    // Cancelling empties the manager without a further Update, and a second Cancel must be
    // harmless.
    t->Cancel();
    t->Cancel();
    EXPECT_EQ(m.size(), 0u);
}

TEST(sui_tween, zeroDurationFinishesAtOnce)
{
    CTweenManager m;
    float f = 0.0f;
    float g = 0.0f;
    m.Tween(0.0f, FLOAT, &f, 4.0, END);
    // LOOP makes no difference at zero duration: the end value is written and the tween is
    // removed.
    m.Tween(0.0f, FLOAT, &g, 4.0, LOOP, END);
    m.Update(0.016f);
    EXPECT_FLOAT_EQ(f, 4.0f);
    EXPECT_FLOAT_EQ(g, 4.0f);
    EXPECT_EQ(m.size(), 0u);
}

TEST(sui_tween, integerTypesTruncateTowardZero)
{
    CTweenManager m;
    uint8_t uc = 200;
    int16_t s = 0;
    bool b = false;
    // One call animates three variables over the same time. At a quarter of the way BOOL stands at
    // 0.25, which still reads as false.
    m.Tween(1.0f, UCHAR, &uc, 100, SHORT, &s, -10, BOOL, &b, 1, END);
    m.Update(0.25f);
    EXPECT_EQ(uc, 175);
    EXPECT_EQ(s, -2);  // -2.5 truncated
    EXPECT_FALSE(b);
    m.Update(0.75f);
    EXPECT_TRUE(b);
}

TEST(sui_tween, cancelAfterManagerIsGoneDoesNothing)
{
    std::shared_ptr<CTween> t;
    float f = 0.0f;
    {
        CTweenManager m;
        // The shared pointer keeps the tween alive past its manager, whose destruction must clear
        // the back pointer that Cancel would otherwise follow.
        t = m.Tween(1.0f, FLOAT, &f, 1.0, END);
    }
    EXPECT_EQ(t->manager, nullptr);
    t->Cancel();
    EXPECT_TRUE(t->cancelled);
}

struct EaseCase {
    const char* name;
    EasingFn fn;
    float t;
    // Zero selects the curve's default: powIn at 0.5 gives 0.25, a square, while 3 gives the cube,
    // 0.125.
    float p;
    float expected;
};

TEST(sui_tween, easingValues)
{
    const EaseCase cases[] = {
        { "linear", Ease::linear, 0.3f, 0, 0.3f },
        { "powIn", Ease::powIn, 0.5f, 0, 0.25f },
        { "powIn p3", Ease::powIn, 0.5f, 3, 0.125f },
        { "powOut", Ease::powOut, 0.25f, 0, 0.5f },
        { "powInOut low", Ease::powInOut, 0.25f, 0, 0.125f },
        { "powInOut high", Ease::powInOut, 0.75f, 0, 0.875f },
        { "expIn 0", Ease::expIn, 0.0f, 0, 0.0f },
        { "expOut 1", Ease::expOut, 1.0f, 0, 1.0f },
        { "sineIn", Ease::sineIn, 1.0f, 0, 1.0f },
        { "sineOut", Ease::sineOut, 0.5f, 0, std::sin(3.14159265f / 4) },
        { "sineInOut", Ease::sineInOut, 0.5f, 0, 0.5f },
        { "elasticOut ends", Ease::elasticOut, 1.0f, 0, 1.0f },
        { "bounceOut 1", Ease::bounceOut, 1.0f, 0, 1.0f },
        { "bounceOut low", Ease::bounceOut, 0.2f, 0, 7.5625f * 0.04f },
        { "bounceIn 0", Ease::bounceIn, 0.0f, 0, 0.0f },
        { "bounceInOut mid", Ease::bounceInOut, 0.5f, 0, 0.5f },
        { "backIn 1", Ease::backIn, 1.0f, 0, 1.0f },
        { "backOut 0", Ease::backOut, 0.0f, 0, 0.0f },
        { "backInOut 1", Ease::backInOut, 1.0f, 0, 1.0f },
        { "one", Ease::one, 0.2f, 0, 1.0f },
        { "zero", Ease::zero, 0.2f, 0, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.fn(c.t, c.p), c.expected, 1e-4f) << c.name;
    // Overshoot below zero is what makes "back" easings.
    EXPECT_LT(Ease::backIn(0.2f, 0), 0.0f);
}

TEST(sui_tween, managerReportsRunningOnlyAfterTheFirstStep)
{
    CTweenManager m;
    float f = 0.0f;
    m.Tween(1.0f, FLOAT, &f, 1.0, DELAY, 1.0, END);
    EXPECT_FALSE(m.Update(0.5f));
    EXPECT_FALSE(m.Update(0.6f));
    EXPECT_TRUE(m.Update(0.1f));
}

// A paused animation (one not on screen) changes nothing, so it must not keep the frame rate up.
TEST(sui_tween, pausedTweenDoesNotCountAsRunning)
{
    CTweenManager m;
    float f = 0.0f;
    auto loop = m.Tween(1.0f, FLOAT, &f, 1.0, LOOP, END);
    // The first step may still report false, in which case the second update runs and must report
    // true.
    EXPECT_TRUE(m.Update(0.1f) || m.Update(0.1f));
    loop->paused = true;
    const float held = f;
    EXPECT_FALSE(m.Update(0.3f));
    EXPECT_EQ(f, held);
    loop->paused = false;
    EXPECT_TRUE(m.Update(0.1f));
}

}  // namespace
