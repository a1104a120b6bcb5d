// Platform shims the application calls: file existence and the millisecond clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include "graphics/r3a.h"
#include "tests/support/TempDir.h"

// A folder counts as existing just like a file. An empty or null path is answered with false, so
// callers need no check of their own.
TEST(graphics_r3a, fileCheckExistsForFilesAndFolders)
{
    t3dtest::TempDir dir;
    const std::string file = dir.write("a.txt", "x");
    EXPECT_TRUE(r3a::FileCheckExists(dir.path().c_str()));
    EXPECT_TRUE(r3a::FileCheckExists(file.c_str()));
    EXPECT_FALSE(r3a::FileCheckExists(dir.file("missing").c_str()));
    EXPECT_FALSE(r3a::FileCheckExists(""));
    EXPECT_FALSE(r3a::FileCheckExists(nullptr));
}

TEST(graphics_r3a, clocksAdvance)
{
    SDL_Init(SDL_INIT_TIMER);
    const uint64_t start = r3aTimerGetUST();
    SDL_Delay(20);
    // Asks for less than the 20 ms delay, to leave room for the rounding of a coarse clock.
    EXPECT_GE(r3aTimerGetUST() - start, 15u);
    EXPECT_GT(r3aTimerGetUTC(), 1600000000);
    EXPECT_EQ(r3aTimerGetUSTNanoseconds(), -1);
    SDL_Quit();
}
