// The splash window: the "splashScreen" template of the common UI file in a window of its own,
// shown once laid out, never a second window, and Show keeping the engine running for two
// seconds by the application's clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/SplashScreen.h"
#include "graphics/r3a.h"
#include "sui/Engine.h"
#include "sui/testkit/SuiTestKit.h"

using namespace sui;

namespace {

class SplashTest : public ::testing::Test {
protected:
    SplashTest()
    {
        const char* bin = std::getenv("T3D_BINARY_DIR");
        engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        engine().changeLanguageAndFont("en", false);
        splash->init(modules);
        splash->open();
        engine().addScreen(splash);
    }
    ~SplashTest() override { engine().removeScreen(splash); }

    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    std::map<std::string, SuiModule> modules;
    std::shared_ptr<SplashScreen> splash = std::make_shared<SplashScreen>();
};

void countStep(Event& event) { ++*static_cast<int*>(event.data); }

}  // namespace

TEST_F(SplashTest, initShowsTheTemplateInOneBorderlessWindow)
{
    ASSERT_EQ(splash->children.size(), 1u);
    EXPECT_EQ(splash->children[0]->name, "splashScreen");
    ASSERT_TRUE(splash->IsOpen());
    sui::testkit::runFor(fixture, 100);
    EXPECT_FALSE(splash->isHidden()) << "shown once laid out";
    SDL_Window* window = SDL_GetWindowFromID(splash->windowId());
    ASSERT_TRUE(window);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);

    const uint32_t id = splash->windowId();
    splash->open();
    EXPECT_EQ(splash->windowId(), id) << "a further open makes no second window";

    sui::testkit::runFor(fixture, 200);
    const std::string folder = sui::testkit::outputDir("app_splash");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sui::testkit::screenshot(*splash, folder + "/splash.png"));
    int width = 0;
    SDL_GetWindowSize(window, &width, nullptr);
    EXPECT_LE(width, 800) << "at most 800 pixels wide";
}

TEST_F(SplashTest, showRunsTheEngineForTwoSeconds)
{
    // A timer due at once proves that engine steps ran while Show waited.
    int steps = 0;
    splash->addListener(EventCode::Timer, &countStep, &steps);
    engine().addTimerEvent(0, splash.get(), std::make_shared<TimerEvent>());
    const uint64_t start = r3aTimerGetUST();
    splash->Show();
    const uint64_t elapsed = r3aTimerGetUST() - start;
    EXPECT_GE(elapsed, 2000u);
    // Only that it ends matters here, not how soon after its two seconds: a loaded machine may
    // take long over the last engine step, so the bound is far out.
    EXPECT_LT(elapsed, 60000u) << "it returns once the two seconds are up";
    EXPECT_EQ(steps, 1);
}
