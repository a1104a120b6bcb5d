/*
 * Checks how widgets hash class names, resolve lengths, take hits, copy themselves, follow their
 * parents' visibility, switch styles and compute a rounded outline. The two clone tests share one
 * pattern: a listener is registered with a data pointer, the widget is cloned, and a Press event
 * dispatched to the copy shows which object that pointer now names. The listener hands the pointer
 * out through globals, as it is a plain function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"

using namespace sui;

namespace {

TEST(sui_widget, classNameHash)
{
    EXPECT_EQ(Engine::getClassNameHash(""), 5381u);
    // The hash starts at 5381 and, for each character, multiplies by 33 and adds the lower-case
    // byte: "a" gives 177573 + 97 = 177670.
    EXPECT_EQ(Engine::getClassNameHash("a"), 5381u * 33 + 'a');
    EXPECT_EQ(Engine::getClassNameHash("TextLabel"), Engine::getClassNameHash("textlabel"));
    EXPECT_EQ(Engine::getClassNameHash("TextLabel"), Engine::getClassNameHash("TEXTLABEL"));
    EXPECT_NE(Engine::getClassNameHash("TextLabel"), Engine::getClassNameHash("TextLabel "));
    // Bytes above 0x7F count as negative.
    EXPECT_EQ(Engine::getClassNameHash("\xff"), 5381u * 33 - 1);
}

TEST(sui_widget, lengthsResolveByUnit)
{
    // Without an engine the density is 1 and the screen has no size.
    struct Case {
        float value;
        Unit unit;
        float reference;
        float expected;
    };
    // Percent keeps its fraction: half of 301 is 150.5. The other units drop theirs, and a value
    // outside the enum is treated the same way, so 9.9 gives 9.
    const Case cases[] = {
        { 12.7f, Unit::Px, 0, 12 },
        { 12.7f, Unit::Pt, 0, 12 },
        { 0.5f, Unit::Percent, 301, 150.5f },
        { 2.5f, Unit::Weight, 0, 2 },
        { 3.0f, Unit::Content, 0, 3 },
        { 9.9f, static_cast<Unit>(42), 0, 9 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(resolveLength(c.value, c.unit, c.reference), c.expected) << static_cast<int>(c.unit);
}

TEST(sui_widget, hitTestEdgesAndFlags)
{
    Widget w;
    w.screenPos = CIwFVec2(10, 20);
    w.size = CIwFVec2(30, 40);
    EXPECT_TRUE(w.hitTest(10, 20));
    // The right and bottom edges are exclusive: x covers 10 up to but not including 10 + 30 = 40,
    // y covers 20 up to 60.
    EXPECT_TRUE(w.hitTest(39, 59));
    EXPECT_FALSE(w.hitTest(40, 20));
    EXPECT_FALSE(w.hitTest(10, 60));
    EXPECT_FALSE(w.hitTest(9, 20));
    w.touchEnabled = false;
    EXPECT_FALSE(w.hitTest(15, 25));
    w.touchEnabled = true;
    w.visibility = Hidden;
    EXPECT_FALSE(w.hitTest(15, 25));
    w.visibility = Visible;
    w.size = CIwFVec2(0, 40);
    // With no width even the top-left corner misses, since the range from 10 to 10 is empty.
    EXPECT_FALSE(w.hitTest(10, 20));
}

// These outlive a single test, so the count is set to zero before a dispatch.
int g_calls = 0;
void* g_lastData = nullptr;
void record(Event& e)
{
    ++g_calls;
    g_lastData = e.data;
}

TEST(sui_widget, cloneRepointsListenersAndDropsIdentity)
{
    Container parent;
    auto w = std::make_shared<Widget>();
    parent.addChild(w);
    w->id = "orig";
    w->name = "part";
    // The data is the widget itself. The clone must swap in its own address, or a press on the
    // copy would act on the original.
    w->addListener(EventCode::Press, record, w.get());
    std::shared_ptr<Widget> c = w->clone();
    EXPECT_TRUE(c->id.empty());
    EXPECT_EQ(c->name, "part");
    EXPECT_EQ(c->parent, nullptr);
    ASSERT_NE(c->peekEventDispatcher(), w->peekEventDispatcher());
    EXPECT_EQ(c->peekEventDispatcher()->owner, c.get());
    g_calls = 0;
    Event e(EventCode::Press);
    c->dispatch(e, Event::AtTarget);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastData, c.get());
}

TEST(sui_widget, containerCloneReparentsChildrenAndRepointsTheirData)
{
    auto box = std::make_shared<Container>();
    auto child = std::make_shared<Widget>();
    child->id = "kid";
    box->addChild(child);
    // Here the data points at the container, outside the child that holds the listener, so it can
    // only be repointed by matching originals to copies across the whole cloned tree.
    child->addListener(EventCode::Press, record, box.get());
    WidgetsMap map;
    std::shared_ptr<Widget> copy = box->clone(map);
    auto* cc = static_cast<Container*>(copy.get());
    ASSERT_EQ(cc->children.size(), 1u);
    EXPECT_EQ(cc->children[0]->parent, cc);
    // The map passed to clone() is filled with the copies, under the ids of the originals.
    EXPECT_EQ(map.findWidget<Widget>("kid"), cc->children[0].get());
    // The copied list must not keep a pointer to the map, which belongs to the caller and may be
    // gone before the copy is.
    EXPECT_EQ(cc->children.map, nullptr);
    g_calls = 0;
    Event e(EventCode::Press);
    cc->children[0]->dispatch(e, Event::AtTarget);
    EXPECT_EQ(g_lastData, cc);
}

TEST(sui_widget, copyToKeepsTargetIdentityAndLinks)
{
    Container a, b;
    auto src = std::make_shared<Widget>();
    auto dst = std::make_shared<Widget>();
    a.addChild(src);
    b.addChild(dst);
    src->backgroundColor = { 1, 2, 3, 4 };
    src->width = 77;
    dst->id = "keep";
    dst->addListener(EventCode::Press, record, nullptr);
    EventDispatcher* own = dst->peekEventDispatcher();
    src->copyTo(dst.get());
    EXPECT_EQ(dst->width, 77);
    EXPECT_EQ(dst->backgroundColor, (CIwColour { 1, 2, 3, 4 }));
    // The target's own id does not survive: it ends up empty, as the source's is. Only the parent
    // link and the dispatcher stay.
    EXPECT_TRUE(dst->id.empty());
    EXPECT_EQ(dst->parent, &b);
    EXPECT_EQ(dst->peekEventDispatcher(), own);
}

TEST(sui_widget, reallyVisibleNeedsAScreen)
{
    auto screen = std::make_shared<Screen>();
    auto box = std::make_shared<Container>();
    auto w = std::make_shared<Widget>();
    box->addChild(w);
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (Widget* x : { static_cast<Widget*>(screen.get()), static_cast<Widget*>(box.get()), w.get() })
        x->size = CIwFVec2(10, 10);
    EXPECT_FALSE(w->isReallyVisible());
    screen->addChild(box);
    EXPECT_TRUE(w->isReallyVisible());
    // Hiding an ancestor is enough; the widget's own visibility is untouched.
    box->visibility = Hidden;
    EXPECT_FALSE(w->isReallyVisible());
}

TEST(sui_widget, stylesFollowEnable)
{
    auto normal = std::make_shared<Widget>();
    auto disabled = std::make_shared<Widget>();
    normal->backgroundColor = { 10, 10, 10, 255 };
    disabled->backgroundColor = { 99, 99, 99, 255 };
    Widget w;
    w.styles.ensure().normal = normal;
    w.styles->disabled = disabled;
    // enable() copies the look of the matching style widget onto this one, so the colour changes
    // at once, and it switches touch along with it.
    w.enable(false);
    EXPECT_EQ(w.backgroundColor.r, 99);
    EXPECT_FALSE(w.touchEnabled);
    w.enable(true);
    EXPECT_EQ(w.backgroundColor.r, 10);
    // Copies carry their own styles record.
    Widget copy = w;
    copy.styles->disabled.reset();
    EXPECT_TRUE(w.styles->disabled);
}

TEST(sui_widget, findWidgetAnswersNullForAnAbsentId)
{
    WidgetsMap map;
    map["a"] = std::make_shared<Container>();
    EXPECT_NE(map.findWidget<Container>("a"), nullptr);
    EXPECT_EQ(map.findWidget<Widget>("b"), nullptr);
}

}  // namespace

TEST(sui_widget, roundedOutlineStaysInTheBoxAndClampsTheRadius)
{
    struct Case {
        float w, h, radius, used;
    };
    // The radius is limited to half the shorter side: a 20 by 10 box asked for 6 uses 5, so its
    // outline starts at x = 10 + 20 - 5 = 25.
    for (const Case& c : { Case { 40, 28, 6, 6 }, Case { 20, 10, 6, 5 }, Case { 30, 30, 0, 0 } }) {
        std::vector<CIwFVec2> pts = Widget::roundedOutline(CIwFVec2(10, 20), CIwFVec2(c.w, c.h), c.radius);
        ASSERT_FALSE(pts.empty());
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const CIwFVec2& p : pts) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        // The outline must reach all four sides as well as stay within them.
        EXPECT_NEAR(minX, 10, 1e-4);
        EXPECT_NEAR(minY, 20, 1e-4);
        EXPECT_NEAR(maxX, 10 + c.w, 1e-4);
        EXPECT_NEAR(maxY, 20 + c.h, 1e-4);
        // The first point ends the top edge where the top-right corner's curve begins.
        EXPECT_NEAR(pts.front().x, 10 + c.w - c.used, 1e-4);
        EXPECT_NEAR(pts.front().y, 20, 1e-4);
    }
}
