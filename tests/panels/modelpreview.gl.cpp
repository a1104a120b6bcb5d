// The model preview widget: with the main screen it draws the current scene's pool meshes in its
// own rectangle, tilted and turning a little each frame; without one it draws nothing at all.
#include <gtest/gtest.h>

#include <cmath>

#include "panels/ModelPreview.h"
#include "scene/SRscene.h"
#include "tests/panels/MainWindowFixture.h"

using panelstest::MainWindow;

namespace {

constexpr float kSide = 240.0f;

// A window of its own with a dark background and the preview in the middle.
struct PreviewWindow {
    explicit PreviewWindow(MainWindow& w_) : w(w_)
    {
        screen->setWindowWidth(2 * kSide, sui::Unit::Px);
        screen->setWindowHeight(2 * kSide, sui::Unit::Px);
        screen->backgroundColor = CIwColour { 30, 33, 38, 255 };
        preview->width = kSide;
        preview->height = kSide;
        preview->gravity = sui::Center;
        preview->alignment = sui::Center;
        screen->gravity = sui::Center;
        screen->alignment = sui::Center;
        screen->addChild(preview);
        screen->open();
        sui::engine().addScreen(screen);
        screen->show();
        w.frames(3);
    }
    ~PreviewWindow() { sui::engine().removeScreen(screen); }

    // Draws and reads back one frame; the number of pixels inside the preview that are not the
    // background.
    int drawnPixels(const std::string& png)
    {
        const std::string folder = sui::testkit::outputDir("panels_modelpreview");
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sui::testkit::screenshot(*screen, folder + "/" + png));
        int count = 0;
        const uint32_t background = sui::testkit::pixelAt(*screen, 2, 2);
        for (int y = int(preview->screenPos.y); y < int(preview->screenPos.y + preview->size.y); y += 4)
            for (int x = int(preview->screenPos.x); x < int(preview->screenPos.x + preview->size.x); x += 4)
                count += sui::testkit::pixelAt(*screen, x, y) != background ? 1 : 0;
        return count;
    }

    MainWindow& w;
    std::shared_ptr<sui::Screen> screen = std::make_shared<sui::Screen>();
    std::shared_ptr<ModelPreview> preview = std::make_shared<ModelPreview>();
};

}  // namespace

TEST(PanelsModelPreview, DrawsTheSceneMeshesTiltedAndTurning)
{
    MainWindow w;
    ASSERT_TRUE(w.scene().addPrimitive("torusButton"));
    PreviewWindow window(w);
    window.preview->init(w.screen.get());
    const float before = window.preview->spinAngle;
    const int pixels = window.drawnPixels("torus.png");
    EXPECT_GT(pixels, 40) << "the torus shows in the preview";
    EXPECT_GT(window.preview->spinAngle, before);
    // Nothing spills outside the preview's rectangle.
    const uint32_t background = sui::testkit::pixelAt(*window.screen, 2, 2);
    EXPECT_EQ(sui::testkit::pixelAt(*window.screen, int(window.preview->screenPos.x) - 4, int(kSide)), background);
    EXPECT_EQ(sui::testkit::pixelAt(*window.screen, int(window.preview->screenPos.x + kSide) + 4, int(kSide)), background);
}

TEST(PanelsModelPreview, WithoutInitItDrawsNothing)
{
    MainWindow w;
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    PreviewWindow window(w);
    EXPECT_EQ(window.drawnPixels("no-init.png"), 0);
    EXPECT_EQ(window.preview->spinAngle, 0.0f) << "it does not turn while it draws nothing";
}

TEST(PanelsModelPreview, TheSpinTurnsByAHundredthPerFrameAndWrapsAt360)
{
    MainWindow w;
    PreviewWindow window(w);
    ModelPreview& preview = *window.preview;
    preview.init(w.screen.get());
    sui::testkit::screenshot(*window.screen, sui::testkit::outputDir("panels_modelpreview") + "/empty.png");
    preview.spinAngle = 0.0f;
    for (int i = 0; i < 100; ++i)
        preview.draw();
    EXPECT_NEAR(preview.spinAngle, 1.0f, 1e-4f);
    preview.spinAngle = ModelPreview::kSpinWrap - ModelPreview::kSpinStep * 0.5f;
    preview.draw();
    EXPECT_EQ(preview.spinAngle, 0.0f);
}
