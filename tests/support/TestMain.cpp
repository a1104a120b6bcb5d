#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

// Every test runs headless: with no display the SDL video driver is the off-screen one, which
// still gives Mesa's GL compatibility context. Numbers are parsed and printed with '.' always.
int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LC_NUMERIC", "C", 1);
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
