// The panel bar's drag between its drawer and a partner pane, driven by the pointer events its
// listeners receive: clamping at either end, the declared heights keeping their sum, and a bar
// without a partner ignoring the press.
#include <gtest/gtest.h>

#include "panels/DrawerWidget.h"
#include "panels/PanelBar.h"

using namespace sui;

namespace {

struct Drag {
    Drag()
    {
        drawer->addChild(bar);
        bar->movable = true;
        bar->resizePartner = partner;
        bar->pos.y = 0.0f;
        drawer->pos.y = 200.0f;
        drawer->size.y = 300.0f;
        drawer->height = 3.0f;
        drawer->heightUnit = Unit::Weight;
        partner->size.y = 200.0f;
        partner->height = 2.0f;
        partner->heightUnit = Unit::Weight;
    }

    TouchEvent event(int type, int y)
    {
        TouchEvent e(type, 10, y, 0.0f, hook, 1);
        e.target = bar.get();
        e.data = bar.get();
        e.phase = Event::AtTarget;
        return e;
    }
    void press(int y)
    {
        TouchEvent e = event(EventCode::Press, y);
        PanelBar::onTouchStart(e);
        hook = e.hook;
        level = e.level;
    }
    void move(int y)
    {
        TouchEvent e = event(EventCode::Move, y);
        PanelBar::onTouchHover(e);
    }
    void release(int y)
    {
        TouchEvent e = event(EventCode::Release, y);
        PanelBar::onTouchEnd(e);
    }

    std::shared_ptr<DrawerWidget> drawer = std::make_shared<DrawerWidget>();
    std::shared_ptr<PanelBar> bar = std::make_shared<PanelBar>();
    std::shared_ptr<Widget> partner = std::make_shared<Widget>();
    Widget* hook { nullptr };
    int level { 0 };
};

TEST(panels_panelbar, dragMovesHeightBetweenPartnerAndDrawerWithinBothEnds)
{
    Drag d;
    d.press(250);
    ASSERT_EQ(d.hook, d.bar.get());
    EXPECT_EQ(d.level, 101);
    d.move(290);
    EXPECT_FLOAT_EQ(d.partner->size.y, 240.0f);
    EXPECT_FLOAT_EQ(d.drawer->size.y, 260.0f);
    EXPECT_FLOAT_EQ(d.drawer->pos.y, 240.0f);
    // Upward it stops when the partner has no height left; downward when the drawer has none.
    d.move(-1000);
    EXPECT_FLOAT_EQ(d.partner->size.y, 0.0f);
    EXPECT_FLOAT_EQ(d.drawer->size.y, 500.0f);
    d.move(2000);
    EXPECT_FLOAT_EQ(d.partner->size.y, 500.0f);
    EXPECT_FLOAT_EQ(d.drawer->size.y, 0.0f);
    d.move(350);
    d.release(350);
    // The declared weights keep their sum of 5 and take the dragged proportions, 3 : 2.
    EXPECT_FLOAT_EQ(d.partner->height + d.drawer->height, 5.0f);
    EXPECT_FLOAT_EQ(d.partner->height, 3.0f);
    EXPECT_FLOAT_EQ(d.drawer->height, 2.0f);
}

TEST(panels_panelbar, aBarWithoutPartnerOrOnACollapsedPaneIgnoresThePress)
{
    Drag noPartner;
    noPartner.bar->resizePartner.reset();
    noPartner.press(250);
    EXPECT_EQ(noPartner.hook, nullptr);
    EXPECT_EQ(noPartner.level, 0);
    noPartner.move(300);
    noPartner.release(300);
    EXPECT_FLOAT_EQ(noPartner.drawer->size.y, 300.0f);

    Drag collapsed;
    collapsed.partner->visibility = Collapsed;
    collapsed.press(250);
    EXPECT_EQ(collapsed.hook, nullptr);

    // A move that the bar does not hold changes nothing.
    Drag unhooked;
    unhooked.move(300);
    EXPECT_FLOAT_EQ(unhooked.partner->size.y, 200.0f);
}

TEST(panels_panelbar, expandPanelShowsTheStateAndSwitchesTheBodyAtOnce)
{
    auto drawer = std::make_shared<DrawerWidget>();
    auto bar = std::make_shared<PanelBar>();
    auto body = std::make_shared<Container>();
    drawer->addChild(bar);
    drawer->addChild(body);
    drawer->content = body.get();
    EXPECT_FALSE(bar->expandPanel(false));
    EXPECT_EQ(bar->arrowState(), 0);
    EXPECT_EQ(body->visibility, Collapsed);
    EXPECT_FALSE(bar->expandPanel(true));
    EXPECT_EQ(bar->arrowState(), 1);
    EXPECT_EQ(body->visibility, Visible);
    // A drawer without a parent does not animate.
    EXPECT_FALSE(drawer->expand(false, true));
    EXPECT_EQ(body->visibility, Visible);
}

}  // namespace
