#include <gtest/gtest.h>

#include "sui/Slider.h"
#include "sui/Texture.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

class sui_pointerdrag : public ::testing::Test, public ScreenTest {
protected:
    sui_pointerdrag()
    {
        slider = std::make_shared<Slider>();
        slider->width = 200;
        slider->height = 20;
        slider->minValue = 0;
        slider->maxValue = 100;
        slider->setHandleImage(engine().getImage("ui/images/slider_handle"));
        screen->addChild(slider);
        relayout();
        EXPECT_NE(engine().getImage("ui/images/slider_handle"), nullptr);
    }
    int at(float value) const { return static_cast<int>(slider->screenPos.x + value * 2); }
    int midY() const { return static_cast<int>(slider->screenPos.y + 10); }

    std::shared_ptr<Slider> slider;
};

// Moves and the release of a drag that arrive together, before one pass handles them, still
// carry the button that was held when each move happened: the drag follows them to the end.
TEST_F(sui_pointerdrag, movesQueuedWithTheirReleaseStillDrag)
{
    testkit::pushMotion(*screen, at(5), midY());
    testkit::pushButton(fixture, *screen, true, at(5), midY());
    testkit::runFor(fixture, 17, 17);
    ASSERT_NEAR(slider->value, 5.0f, 0.5f);

    for (float v : { 25.0f, 50.0f, 75.0f })
        testkit::pushMotion(*screen, at(v), midY());
    testkit::pushButton(fixture, *screen, false, at(75), midY());
    // Moves after the release hold no button: they no longer drag.
    testkit::pushMotion(*screen, at(95), midY());
    engine().runOnce(true);
    EXPECT_NEAR(slider->value, 75.0f, 0.5f);
    EXPECT_EQ(engine().hookWidget, nullptr);
    EXPECT_FALSE(engine().buttonHeld);
}

}  // namespace
