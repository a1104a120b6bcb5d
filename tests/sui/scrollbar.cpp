/*
 * Checks the geometry and input of SolidScrollbarChannel and SolidScrollbar without a window or an
 * engine fixture: sizes and scroll limits are set by hand and touch events are dispatched straight
 * to the channel. Scroll positions run from 0 at the start down to a negative scrollMin at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sui/SolidScrollbar.h"
#include "sui/SolidScrollbarChannel.h"

using namespace sui;

namespace {

// A vertical track of the given length beside a 50 px tall target with 150 px of content.
struct Track {
    std::shared_ptr<Container> bar = std::make_shared<Container>();
    std::shared_ptr<SolidScrollbarChannel> channel = std::make_shared<SolidScrollbarChannel>();
    std::shared_ptr<Container> target = std::make_shared<Container>();

    // The content length follows from the target: 50 px visible plus 100 px of scroll range. The
    // channel gets its size and minimum before update(), which works out the cursor from them.
    explicit Track(float length, float minCursor = 0)
    {
        bar->layout = Vertical;
        bar->addChild(channel);
        target->size = CIwFVec2(80, 50);
        target->scrollMin = CIwFVec2(0, -100);
        target->scrollMax = CIwFVec2(0, 0);
        channel->target = target;
        channel->size = CIwFVec2(12, length);
        channel->minCursorLength = minCursor;
        channel->update();
    }
    // The x of 5 lies within the 12 px wide channel. The moves of a drag name the channel as the
    // hooked widget; presses and releases here do not.
    void touch(int type, int y, bool hooked = false)
    {
        TouchEvent e(type, 5, y, 0, hooked ? channel.get() : nullptr, 1);
        channel->dispatch(e, Event::AtTarget);
    }
};

TEST(sui_scrollbar, cursorShowsTheVisibleFraction)
{
    struct Case { float length, minCursor, cursor, width; };
    // The cursor is 100 * 50 / 150 = 33.3 px long unless the minimum of 40 is larger. In a 30 px
    // track that minimum does not fit, and the cursor gets no width.
    for (Case c : { Case { 100, 0, 100.0f * 50 / 150, 12 }, Case { 100, 40, 40, 12 }, Case { 30, 40, 40, 0 } }) {
        Track t(c.length, c.minCursor);
        EXPECT_NEAR(t.channel->cursorHeight, c.cursor, 1e-3) << c.length << " " << c.minCursor;
        EXPECT_FLOAT_EQ(t.channel->cursorWidth, c.width);
    }
}

TEST(sui_scrollbar, draggingTheCursorAcrossTheFreeLengthScrollsToTheEnd)
{
    Track t(100);
    const float free = 100 - t.channel->cursorHeight;
    t.touch(EventCode::Press, 10);
    EXPECT_TRUE(t.target->dragScrolling);
    // The free length is 66.7 px for 100 px of scrolling, so 33 px of drag scroll by about 49.5,
    // within the tolerance.
    t.touch(EventCode::Move, 10 + static_cast<int>(std::round(free / 2)), true);
    EXPECT_NEAR(t.target->scroll.y, -50.0f, 1.5f);
    t.touch(EventCode::Move, 10 + static_cast<int>(free) + 5, true);
    EXPECT_FLOAT_EQ(t.target->scroll.y, -100.0f);  // clamped at the end
    t.touch(EventCode::Release, 90);
    EXPECT_FALSE(t.target->dragScrolling);
    EXPECT_NEAR(t.channel->cursorPosition(), free, 1e-3);
}

TEST(sui_scrollbar, pressingTheTrackPagesByTheVisibleLength)
{
    Track t(100);
    t.touch(EventCode::Press, 90);  // below the cursor
    EXPECT_FLOAT_EQ(t.target->scroll.y, -50.0f);
    // After one page the cursor covers about 33 to 67, so 95 is still below it.
    t.touch(EventCode::Press, 95);
    EXPECT_FLOAT_EQ(t.target->scroll.y, -100.0f);
    t.touch(EventCode::Press, 2);  // above the cursor, now at the end
    EXPECT_FLOAT_EQ(t.target->scroll.y, -50.0f);
}

TEST(sui_scrollbar, nothingToScrollMeansNoDivisionAndNoInput)
{
    Track t(100);
    // With no range left, the cursor position would be 0 divided by 0.
    t.target->scrollMin = CIwFVec2(0, 0);  // content fits
    t.channel->update();
    EXPECT_FLOAT_EQ(t.channel->cursorPosition(), 0.0f);
    EXPECT_FALSE(std::isnan(t.channel->cursorPosition()));
    t.touch(EventCode::Press, 90);
    EXPECT_FLOAT_EQ(t.target->scroll.y, 0.0f);
    // A cursor as long as its track never divides by zero when dragged.
    Track full(100, 100);
    full.touch(EventCode::Press, 50);
    full.touch(EventCode::Move, 70, true);
    EXPECT_FALSE(std::isnan(full.target->scroll.y));
}

TEST(sui_scrollbar, collapsesWhileTheTargetFitsAndComesBackAsItWas)
{
    auto parent = std::make_shared<Container>();
    auto bar = std::make_shared<SolidScrollbar>();
    auto target = std::make_shared<Container>();
    bar->layout = Vertical;
    bar->target = target;
    bar->visibility = Clipped;
    parent->addChild(bar);
    bar->calculateSize(Recurse);
    EXPECT_EQ(bar->visibility, Collapsed);
    bar->update();
    target->scrollMin = CIwFVec2(0, -40);
    bar->calculateSize(Recurse);
    EXPECT_EQ(bar->visibility, Clipped);  // the visibility it had before, not Visible
}

TEST(sui_scrollbar, stepClampsAndReportsTheLimit)
{
    auto bar = std::make_shared<SolidScrollbar>();
    auto target = std::make_shared<Container>();
    bar->layout = Vertical;
    bar->vertical = true;
    bar->target = target;
    bar->step = 20;
    target->scrollMin = CIwFVec2(0, -50);
    // Steps of 20 go to -20 and -40, then the third is cut to -50 and returns true for the limit
    // reached.
    EXPECT_FALSE(bar->stepScroll(true));
    EXPECT_FALSE(bar->stepScroll(true));
    EXPECT_TRUE(bar->stepScroll(true));
    EXPECT_FLOAT_EQ(target->scroll.y, -50.0f);
    EXPECT_TRUE(bar->stepScroll(false) == false && target->scroll.y == -30.0f);
}

}  // namespace
