// A boolean the kit refuses, chosen from the left bar's palette in the real main window: the reason
// is said on a card beside the 3D view, and the models stay in sight, undimmed and uncovered, while
// it is up. The window with the card is saved as test-output/app_booleanrefusal/refused.png.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/NotificationManager.h"
#include "panels/LeftToolbar.h"
#include "panels/PopOutIcon.h"
#include "panels/Y3DNotification.h"
#include "sui/Engine.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

// The pixels of the models' own colour in the 3D view of a screenshot: the lit faces of the
// shapes bar's blue, as drawn by the view.
size_t modelPixels(const std::string& png, const sui::Widget& canvas, uint32_t colour)
{
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load(png.c_str()), SDL_FreeSurface);
    if (!loaded)
        return 0;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> image(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0), SDL_FreeSurface);
    if (!image)
        return 0;
    // The colour as packed in the models' materials: alpha, blue, green, red from the top byte.
    const int red = int(colour & 0xff), green = int((colour >> 8) & 0xff), blue = int((colour >> 16) & 0xff);
    size_t count = 0;
    const int x0 = int(canvas.screenPos.x), y0 = int(canvas.screenPos.y);
    for (int y = std::max(0, y0); y < std::min(image->h, y0 + int(canvas.size.y)); ++y) {
        const auto* row = static_cast<const uint8_t*>(image->pixels) + y * image->pitch;
        for (int x = std::max(0, x0); x < std::min(image->w, x0 + int(canvas.size.x)); ++x) {
            const uint8_t* p = row + 4 * x;
            // Lighting shades the faces: the hue is what is compared, within a margin.
            if (std::abs(int(p[0]) - red) < 40 && std::abs(int(p[1]) - green) < 40 && std::abs(int(p[2]) - blue) < 40)
                ++count;
        }
    }
    return count;
}

}  // namespace

TEST(app_booleanrefusal, theReasonIsACardBesideTheViewAndTheModelsStayInSight)
{
    panelstest::MainWindow w;
    SRscene& scene = w.scene();
    auto* bar = w.widget<LeftToolbar>("leftToolbar");
    sui::Widget* canvas = w.screen->widgets.findWidget<sui::Widget>("canvas");
    ASSERT_TRUE(bar && canvas);
    // The cylinder stands inside the cube: the cylinder less the cube leaves nothing.
    ASSERT_TRUE(scene.addPrimitive("cubeButton"));
    ASSERT_TRUE(scene.addPrimitive("cylinderButton"));
    scene.selectAll(true);
    scene.editBoxSelectSelection(true);
    w.frames(4);
    const uint32_t colour = scene.models.models[0].material.ambient;
    const std::string folder = sui::testkit::outputDir("app_booleanrefusal");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/before.png"));
    const size_t before = modelPixels(folder + "/before.png", *canvas, colour);
    ASSERT_GT(before, 500u) << "the models are drawn";

    w.click(*w.widget("booleanButton"));
    ASSERT_TRUE(bar->booleanIcon->popOutShown());
    w.click(*w.child("booleanPopOutWidget", "boolB"));
    sui::testkit::runFor(w.engine, 800);  // the card's slide-in

    // Nothing changed, nothing covers the view.
    for (const SR3DsceneModel& m : scene.models.models)
        EXPECT_TRUE(m.selected && !m.deleted);
    EXPECT_TRUE(w.screen->modalLayer == nullptr) << "no dialog dims and covers the view";
    ASSERT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/refused.png"));
    EXPECT_GT(modelPixels(folder + "/refused.png", *canvas, colour), before * 9 / 10)
        << "the models are as much in sight as before";
    const auto cards = w.screen->notificationManager->stackedCards();
    ASSERT_EQ(cards.size(), 1u);
    auto* card = dynamic_cast<Y3DNotification*>(cards.front().get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->title->getText(), sui::Engine::translated("ErrNoBooleanTitle"));
    EXPECT_EQ(card->firstMessage->getText(), sui::Engine::translated("vBooleanErrorNothingLeft"));
}
