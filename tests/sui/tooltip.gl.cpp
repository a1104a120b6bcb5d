#include <gtest/gtest.h>

#include "sui/DefaultToolTip.h"
#include "sui/TextLabel.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

class sui_tooltip : public ::testing::Test, public ScreenTest {
protected:
    sui_tooltip()
    {
        screen->Container::layout = Horizontal;
        for (const char* tip : { "first tip", "second tip", "second tip" }) {
            auto w = std::make_shared<Widget>();
            w->width = 100;
            w->height = 40;
            w->toolTip = tip;
            screen->addChild(w);
            targets.push_back(w);
        }
        relayout();
        engine().setToolTipTime(0, screen.get());  // make the default label now, to give it a font
        engine().toolTipLabel->setFont(&font);
    }
    void moveTo(int i, int dx = 10)
    {
        testkit::pushMotion(*screen, static_cast<int>(targets[i]->screenPos.x) + dx, 10);
        testkit::runFor(fixture, 17, 17);
    }
    bool tipShown()
    {
        auto& l = engine().toolTipLabel;
        return l && l->isDrawn();
    }

    MonoFont font;
    std::vector<std::shared_ptr<Widget>> targets;
};

TEST_F(sui_tooltip, appearsAfterTheRestingSecondBelowThePointerAndFadesIn)
{
    moveTo(0, 20);
    testkit::runFor(fixture, 900, 17);
    EXPECT_FALSE(tipShown());
    testkit::runFor(fixture, 150, 17);
    ASSERT_TRUE(tipShown());
    auto& label = *engine().toolTipLabel;
    EXPECT_EQ(label.getText(), "first tip");
    EXPECT_FLOAT_EQ(label.margins.left, 20.0f);
    EXPECT_FLOAT_EQ(label.margins.top, 42.0f);
    EXPECT_LT(label.alpha, 1.0f);  // still fading in
    testkit::runFor(fixture, 450, 17);
    EXPECT_FLOAT_EQ(label.alpha, 1.0f);
    EXPECT_FLOAT_EQ(label.pos.x, 20.0f);  // laid out where the margins put it
    EXPECT_FLOAT_EQ(label.pos.y, 42.0f);
    EXPECT_GT(label.size.x, 0.0f);
    EXPECT_NE(dynamic_cast<DefaultToolTip*>(&label), nullptr);
}

TEST_F(sui_tooltip, movingOnKeepsRestartingTheDelay)
{
    moveTo(0, 10);
    for (int i = 0; i < 6; ++i) {
        testkit::runFor(fixture, 300, 17);
        moveTo(0, 12 + i);
    }
    EXPECT_FALSE(tipShown());
    testkit::runFor(fixture, 1100, 17);
    EXPECT_TRUE(tipShown());
}

TEST_F(sui_tooltip, aShownTipFollowsToTheNextWidgetAtOnce)
{
    moveTo(0);
    testkit::runFor(fixture, 1500, 17);
    ASSERT_TRUE(tipShown());
    moveTo(1);  // another text: shown at the next pass, fading
    testkit::runFor(fixture, 34, 17);
    ASSERT_TRUE(tipShown());
    EXPECT_EQ(engine().toolTipLabel->getText(), "second tip");
    EXPECT_LT(engine().toolTipLabel->alpha, 1.0f);
    testkit::runFor(fixture, 600, 17);
    moveTo(2);  // the same text as shown: no fade
    testkit::runFor(fixture, 34, 17);
    ASSERT_TRUE(tipShown());
    EXPECT_FLOAT_EQ(engine().toolTipLabel->alpha, 1.0f);
}

TEST_F(sui_tooltip, aPressCancelsAPendingTip)
{
    moveTo(0);
    testkit::runFor(fixture, 500, 17);
    click(10, 10);
    testkit::runFor(fixture, 1500, 17);
    EXPECT_FALSE(tipShown());
}

// Clicking the widget answers it: the tip shown over it goes and does not come back while the
// pointer stays.
TEST_F(sui_tooltip, aPressHidesAShownTip)
{
    moveTo(0);
    testkit::runFor(fixture, 1500, 17);
    ASSERT_TRUE(tipShown());
    click(10, 10);
    EXPECT_FALSE(tipShown());
    testkit::runFor(fixture, 1500, 17);
    EXPECT_FALSE(tipShown());
}

// A dialog layer opened over the window hides the tips of the widgets it covers, whether the
// tip was waiting, already shown, or the pointer reaches a covered widget as the dialog opens.
TEST_F(sui_tooltip, noTipOfAWidgetBehindAnOpenDialog)
{
    struct Case {
        const char* what;
        int restMs;         // resting on the first widget before the dialog opens
        bool moveAfterOpen;  // the pointer goes on to the second widget as the dialog opens
    };
    for (const Case& c : { Case { "pending", 300, false }, Case { "shown", 1500, false }, Case { "moved onto", 0, true } }) {
        moveTo(0);
        testkit::runFor(fixture, static_cast<uint64_t>(c.restMs) + 17, 17);
        EXPECT_EQ(tipShown(), c.restMs >= 1000) << c.what;
        auto card = std::make_shared<Widget>();
        card->width = 80;
        card->height = 30;
        card->toolTip = "dialog tip";
        card->margins.left = 300;
        card->margins.top = 250;
        screen->addModalDialog(card, true);
        if (c.moveAfterOpen)
            moveTo(1);
        testkit::runFor(fixture, 1500, 17);
        EXPECT_FALSE(tipShown()) << c.what << ": " << engine().toolTipLabel->getText();

        // The dialog's own widgets keep their tips.
        testkit::pushMotion(*screen, static_cast<int>(card->screenPos.x) + 5, static_cast<int>(card->screenPos.y) + 5);
        testkit::runFor(fixture, 1500, 17);
        EXPECT_TRUE(tipShown() && engine().toolTipLabel->getText() == "dialog tip") << c.what;
        screen->closeCurrentDialog();
        testkit::pushMotion(*screen, 390, 290);
        testkit::runFor(fixture, 100, 17);
    }
}

TEST_F(sui_tooltip, defaultTipStaysInsideItsScreen)
{
    DefaultToolTip tip;
    Container parent;
    parent.size = CIwFVec2(400, 300);
    tip.parent = &parent;
    tip.size = CIwFVec2(100, 20);
    tip.pos = CIwFVec2(350, 290);
    tip.update();
    EXPECT_FLOAT_EQ(tip.pos.x, 299.0f);  // right edge one pixel inside
    EXPECT_FLOAT_EQ(tip.pos.y, 222.0f);  // moved above the pointer
    tip.parent = nullptr;
}

TEST_F(sui_tooltip, aWidgetThatIsNotALabelRemovesTheTipLabel)
{
    engine().setToolTipWidget(std::make_shared<Widget>());
    EXPECT_EQ(engine().toolTipLabel, nullptr);
    auto custom = std::make_shared<TextLabel>();
    engine().setToolTipWidget(custom);
    EXPECT_EQ(engine().toolTipLabel, custom);
}

// A dialog window that closes while the pointer rests on one of its widgets takes that widget's
// pending tip with it: the tip never turns up over the window left behind.
TEST_F(sui_tooltip, aClosedWindowTakesItsPendingTipAlong)
{
    auto dialog = std::make_shared<Screen>();
    dialog->setWindowWidth(200, Unit::Px);
    dialog->setWindowHeight(100, Unit::Px);
    auto button = std::make_shared<Widget>();
    button->width = 100;
    button->height = 40;
    button->toolTip = "dialog tip";
    dialog->addChild(button);
    dialog->open();
    engine().addScreen(dialog);
    dialog->show();
    testkit::pushFocusGained(*dialog);
    testkit::runFor(fixture, 100, 17);
    testkit::pushMotion(*dialog, 20, 10);
    testkit::runFor(fixture, 300, 17);
    ASSERT_FALSE(tipShown());

    engine().removeScreen(dialog);
    dialog->close();
    testkit::pushFocusGained(*screen);
    testkit::runFor(fixture, 1500, 17);
    EXPECT_FALSE(tipShown() && engine().toolTipLabel->getText() == "dialog tip");
}

}  // namespace

namespace {

// A tip shown near the window's right or bottom edge stays whole inside the window, and one at
// the bottom goes above the pointer instead of under it.
TEST_F(sui_tooltip, aTipNearTheRightOrBottomEdgeStaysWholeInsideTheWindow)
{
    auto edge = std::make_shared<Widget>();
    edge->width = 100;
    edge->height = 300;
    edge->toolTip = "a tip past the edge";
    screen->addChild(edge);
    for (auto& t : targets)
        t->height = 300;
    relayout();
    struct Case {
        const char* name;
        int x, y;
    };
    const Case cases[] = { { "right edge", 395, 20 }, { "bottom edge", 305, 290 }, { "bottom right corner", 398, 298 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveTo(0);  // away first: the edge's tip comes anew
        testkit::runFor(fixture, 100, 17);
        testkit::pushMotion(*screen, c.x, c.y);
        testkit::runFor(fixture, 1300, 17);
        ASSERT_TRUE(tipShown());
        const auto& label = *engine().toolTipLabel;
        ASSERT_EQ(label.getText(), edge->toolTip);
        EXPECT_GE(label.pos.x, 0.0f);
        EXPECT_LE(label.pos.x + label.size.x, 400.0f) << label.pos.x << " " << label.size.x;
        EXPECT_GE(label.pos.y, 0.0f);
        EXPECT_LE(label.pos.y + label.size.y, 300.0f);
        if (c.y > 250) {
            EXPECT_LE(label.pos.y + label.size.y, static_cast<float>(c.y));
        }
    }
}

}  // namespace
