/*
 * Loads a window with a list and a scroll bar from a JSON fixture and checks how the bar is wired
 * and how a held arrow repeats. The fixture class opens the window and looks up both widgets, and
 * the repeat test then drives the bar by hand with a clock it sets itself.
 */
#include <gtest/gtest.h>

#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/SolidScrollbar.h"
#include "sui/SolidScrollbarChannel.h"
#include "sui/SuiFile.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

class sui_scrolltemplate : public ::testing::Test {
protected:
    sui_scrolltemplate() : fixture(resourcesDir())
    {
        const std::string path = t3dtest::fixture("sui/widgets/scroll.json");
        SuiFile file(path.c_str());
        SuiModuleCache cache;
        EXPECT_TRUE(file.load(cache, &widgets));
        screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        runFor(fixture, 200);
        bar = dynamic_cast<SolidScrollbar*>(widgets["bar"].get());
        list = dynamic_cast<Container*>(widgets["list"].get());
    }

    // The engine fixture comes first, so it exists before the file is loaded and outlives the
    // widgets and the screen.
    EngineFixture fixture;
    WidgetsMap widgets;
    std::shared_ptr<Screen> screen;
    SolidScrollbar* bar { nullptr };
    Container* list { nullptr };
};

TEST_F(sui_scrolltemplate, aDashTargetScrollsTheWidgetReadJustBefore)
{
    ASSERT_TRUE(bar && list);
    EXPECT_EQ(bar->target.get(), list);
    ASSERT_TRUE(bar->channel && bar->startButton && bar->endButton);
    EXPECT_EQ(bar->channel->target.get(), list);
    EXPECT_NE(bar->visibility, Collapsed);
}

TEST_F(sui_scrolltemplate, holdingTheEndArrowRepeatsEveryTenthOfASecondUntilTheLimit)
{
    ASSERT_TRUE(bar && bar->endButton);
    EXPECT_FLOAT_EQ(bar->step, 20.0f);
    auto arrow = bar->getChildPtr(bar->endButton);
    // The press is handed straight to onTouch(), so the test itself sets the pressed widget and
    // the event's source and target.
    engine().pressedWidget = arrow;
    const uint64_t start = Engine::clock().now();
    TouchEvent press(EventCode::Press, 0, 0, 0, nullptr, 1);
    press.source = arrow.get();
    press.target = bar;
    bar->onTouch(press);
    // The 0 stands for the press, which has already scrolled one step.
    std::vector<uint64_t> changes { 0 };
    float last = list->scroll.y;
    EXPECT_FLOAT_EQ(last, -20.0f);
    for (uint64_t t = 1; t <= 1000; ++t) {
        // Time moves on by one millisecond per draw, and it is draw() that carries out the
        // repeats.
        fixture.clock.set(start + t);
        bar->draw();
        if (list->scroll.y != last) {
            changes.push_back(t);
            last = list->scroll.y;
        }
    }
    // 100 px of range at 20 px a step: the press, 500, 600, 700, then the limit at 800.
    EXPECT_EQ(changes, (std::vector<uint64_t> { 0, 500, 600, 700, 800 }));
    EXPECT_FLOAT_EQ(list->scroll.y, -100.0f);
    // Zero means that no further repeat is planned once the limit is reached.
    EXPECT_EQ(bar->nextRepeatTime, 0u);
}

}  // namespace
