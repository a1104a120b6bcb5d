// A window's screenshot is saved as the window shows on a screen: opaque everywhere, also where
// a see-through dimming lies over it, with the colours the window's own pixels have. Saved as
// test-output/sui_screenshot/dimmed.png.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <string>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

TEST(sui_screenshot, aDimmedWindowIsSavedOpaqueWithTheColoursItShows)
{
    EngineFixture fixture(t3dtest::fixture("sui/screen"));
    std::shared_ptr<Screen> screen = openScreen(160, 120);
    screen->backgroundColor = CIwColour { 240, 240, 240, 255 };
    auto content = std::make_shared<Container>();
    content->width = 60;
    content->height = 40;
    content->backgroundColor = CIwColour { 255, 255, 255, 255 };
    screen->addModalDialog(content, true);
    runFor(fixture, 200);
    const std::string png = outputDir("sui_screenshot") + "/dimmed.png";
    ASSERT_TRUE(screenshot(*screen, png));

    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load(png.c_str()), SDL_FreeSurface);
    ASSERT_TRUE(loaded);
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> image(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0), SDL_FreeSurface);
    ASSERT_TRUE(image);
    int seeThrough = 0;
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x)
            seeThrough += static_cast<const uint8_t*>(image->pixels)[y * image->pitch + 4 * x + 3] != 255;
    EXPECT_EQ(seeThrough, 0) << "pixels of the picture a viewer would show its own ground through";
    // The far corner lies under the dimming: darker than the window's ground, in the colour read back.
    const uint32_t corner = pixelAt(*screen, 150, 110);
    const auto* saved = static_cast<const uint8_t*>(image->pixels) + 110 * image->pitch + 4 * 150;
    EXPECT_LT(int(corner & 0xFF), 200) << "the corner is dimmed";
    EXPECT_EQ(int(saved[0]), int(corner & 0xFF));
    EXPECT_EQ(int(saved[1]), int((corner >> 8) & 0xFF));
    EXPECT_EQ(int(saved[2]), int((corner >> 16) & 0xFF));
    engine().removeScreen(screen);
}

}  // namespace
