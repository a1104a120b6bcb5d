// Clicks counted by when a press can have come. A press read late, behind a slow frame, still
// makes a double click with the press before it; a press that came after a rest does not, and
// SDL's own count stands wherever it already said more than one.
#include <gtest/gtest.h>

#include "sui/ClickCounter.h"

using sui::ClickCounter;

namespace {

constexpr uint8_t kLeft = 1;
constexpr uint8_t kRight = 3;

// The first press: read at 1000 ms at (100, 100), single by SDL and by the loop.
struct SecondPress {
    const char* what;
    uint8_t button;
    int x, y;
    int sdlCount;
    uint64_t emptySince;  // when the loop last found the queue empty before reading it
    uint64_t readAt;
    int expected;
};

class sui_clickcounter : public ::testing::TestWithParam<SecondPress> {};

TEST_P(sui_clickcounter, countsTheSecondPress)
{
    const SecondPress& p = GetParam();
    ClickCounter counter;
    ASSERT_EQ(counter.press(kLeft, 100, 100, 1, 990, 1000), 1);
    EXPECT_EQ(counter.press(p.button, p.x, p.y, p.sdlCount, p.emptySince, p.readAt), p.expected) << p.what;
    EXPECT_EQ(counter.release(p.button, 1), p.expected) << "the release ends the press it follows: " << p.what;
}

INSTANTIATE_TEST_SUITE_P(
    cases, sui_clickcounter,
    ::testing::Values(
        SecondPress { "read at once, SDL counted it", kLeft, 102, 101, 2, 1080, 1090, 2 },
        SecondPress { "read 800 ms later behind a frame that began with the first press", kLeft, 100, 100, 1, 1001, 1800, 2 },
        SecondPress { "read 800 ms later after a rest that the press ended", kLeft, 100, 100, 1, 1800, 1800, 1 },
        SecondPress { "behind a frame, but the queue was seen empty after the double-click time", kLeft, 100, 100, 1, 1600, 2200, 1 },
        SecondPress { "behind a frame, but far from the first", kLeft, 160, 100, 1, 1001, 1800, 1 },
        SecondPress { "behind a frame, with another button", kRight, 100, 100, 1, 1001, 1800, 1 },
        SecondPress { "read soon after, SDL calls it single (another place by its measure, or a made-up event)", kLeft, 100, 100, 1, 1001, 1200, 1 }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(sui_clickcounter_runs, aThirdLatePressMakesATripleClickAndALaterOneStartsAgain)
{
    ClickCounter counter;
    EXPECT_EQ(counter.press(kLeft, 10, 10, 1, 0, 100), 1);
    EXPECT_EQ(counter.press(kLeft, 10, 10, 1, 101, 900), 2);
    EXPECT_EQ(counter.press(kLeft, 10, 10, 1, 901, 1700), 3);
    EXPECT_EQ(counter.press(kLeft, 10, 10, 1, 5000, 5000), 1);
    EXPECT_EQ(counter.release(kLeft, 1), 1);
}

TEST(sui_clickcounter_runs, aReleaseWithoutItsPressKeepsSdlsCount)
{
    ClickCounter counter;
    EXPECT_EQ(counter.release(kLeft, 1), 1);
    EXPECT_EQ(counter.release(200, 2), 2);
    EXPECT_EQ(counter.press(200, 0, 0, 1, 0, 0), 1) << "a button beyond those kept is counted by SDL";
}

}  // namespace
