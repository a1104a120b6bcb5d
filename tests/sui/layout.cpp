/*
 * Builds small widget trees in code, lays them out once or twice and compares the resulting sizes,
 * positions and scroll limits with values worked out by hand. The helpers make detached widgets; a
 * test joins them with addChild, sets margins, gravity or scrolling, runs the layout and only then
 * reads size, pos or scrollMin. Two tests go on to send events: a wheel event straight to a
 * container, and a press that is routed down a tree. The latter also needs a draw after the
 * layout, because hit testing works from recorded screen positions.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sui/Container.h"

using namespace sui;

namespace {

// The unit decides how each number is read: 100 with Px is a length, 2 with Weight is two parts of
// the space left over, and 0.5 with Percent is half of the parent.
std::shared_ptr<Widget> child(float w, Unit wu, float h, Unit hu)
{
    auto c = std::make_shared<Widget>();
    c->width = w;
    c->widthUnit = wu;
    c->height = h;
    c->heightUnit = hu;
    return c;
}

// Sets no units, so the numbers rely on the Container's default unit; the expectations below read
// them as pixels.
std::shared_ptr<Container> box(float w, float h, int layout = Vertical)
{
    auto b = std::make_shared<Container>();
    b->width = w;
    b->height = h;
    b->layout = layout;
    return b;
}

void layoutRoot(Container& root) { root.layoutBranch(Recurse | ResetContent | ResetAll); }

// The fixed child leaves 300 - 100 = 200, split 1:2 into 66.67 and 133.33, so w2 starts at 100 +
// 66.67. The percent child takes 0.5 * 300 = 150 on top of that: the same expectations hold with
// and without it, and the children then overflow the box.
TEST(sui_layout, weightsShareTheSpaceLeftAndPercentDoesNotReduceIt)
{
    for (bool withPercent : { false, true }) {
        auto root = box(200, 300);
        auto fixed = child(10, Unit::Px, 100, Unit::Px);
        auto w1 = child(1, Unit::Weight, 1, Unit::Weight);
        auto w2 = child(10, Unit::Px, 2, Unit::Weight);
        root->addChild(fixed);
        root->addChild(w1);
        root->addChild(w2);
        auto half = child(10, Unit::Px, 0.5f, Unit::Percent);
        if (withPercent)
            root->addChild(half);
        layoutRoot(*root);
        EXPECT_NEAR(w1->size.y, 66.6667f, 1e-3f);
        EXPECT_NEAR(w2->size.y, 133.333f, 1e-3f);
        EXPECT_NEAR(w2->pos.y, 166.6667f, 1e-3f);  // fractions are kept for weights
        EXPECT_FLOAT_EQ(w1->size.x, 200.0f);       // a cross weight fills the width
        if (withPercent) {
            EXPECT_FLOAT_EQ(half->size.y, 150.0f);
        }
    }
}

// The width is 200 - 7 - 3 - 5 = 185, and the child starts after the left padding and its own
// margin, at 7 + 5 = 12.
TEST(sui_layout, crossWeightSubtractsMarginsAndPaddings)
{
    auto root = box(200, 100);
    root->padding.left = 7;
    root->padding.right = 3;
    auto c = child(1, Unit::Weight, 10, Unit::Px);
    c->margins.left = 5;
    root->addChild(c);
    layoutRoot(*root);
    EXPECT_FLOAT_EQ(c->size.x, 185.0f);
    EXPECT_FLOAT_EQ(c->pos.x, 12.0f);
}

// Groups are placed inside the paddings, from 10 to 280. The centred child starts at 125, so its
// middle is at 145, the middle of that span; the end child runs from 230 to 280.
TEST(sui_layout, gravityGroupsInARow)
{
    auto root = box(300, 50, Horizontal);
    root->padding.left = 10;
    root->padding.right = 20;
    auto s = child(30, Unit::Px, 10, Unit::Px);
    auto c = child(40, Unit::Px, 10, Unit::Px);
    auto e = child(50, Unit::Px, 10, Unit::Px);
    c->gravity = Center;
    e->gravity = End;
    root->addChild(s);
    root->addChild(c);
    root->addChild(e);
    layoutRoot(*root);
    EXPECT_FLOAT_EQ(s->pos.x, 10.0f);
    EXPECT_FLOAT_EQ(c->pos.x, 10.0f + (300 - 30 - 40) / 2.0f);
    EXPECT_FLOAT_EQ(e->pos.x + e->size.x, 280.0f);
}

// The start margin is added to the end-aligned position instead of being absorbed by it: 100 - 10
// - 20 = 70, plus 5 gives 75, so the right edge is at 95 while the padding begins at 90.
TEST(sui_layout, alignmentEndGoesPastTheEndPaddingByTheStartMargin)
{
    auto root = box(100, 100);
    root->padding.right = 10;
    auto c = child(20, Unit::Px, 10, Unit::Px);
    c->alignment = End;
    c->margins.left = 5;
    root->addChild(c);
    layoutRoot(*root);
    EXPECT_FLOAT_EQ(c->pos.x, 5 + 100 - 0 - 10 - 20);
    EXPECT_FLOAT_EQ(c->pos.x + c->size.x, 90.0f + 5.0f);
}

TEST(sui_layout, gridWrapsByCountOrByEdge)
{
    // Height 3 in the unit content: three items per column line.
    auto counted = std::make_shared<Container>();
    counted->layout = VerticalGrid;
    counted->width = 1;
    counted->widthUnit = Unit::Content;
    counted->height = 3;
    counted->heightUnit = Unit::Content;
    std::vector<std::shared_ptr<Widget>> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(child(20, Unit::Px, 10, Unit::Px));
        counted->addChild(items.back());
    }
    // Five items make lines of three and two. Item 3 opens the second line at x = 20, and two
    // lines of 20 give the content width of 40.
    layoutRoot(*counted);
    EXPECT_FLOAT_EQ(items[2].get()->pos.y, 20.0f);
    EXPECT_FLOAT_EQ(items[3]->pos.x, 20.0f);
    EXPECT_FLOAT_EQ(items[3]->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(counted->size.x, 40.0f);

    // Fixed height 35: the fourth item's end (40) passes the bottom edge.
    auto edged = box(100, 35, VerticalGrid);
    std::vector<std::shared_ptr<Widget>> more;
    for (int i = 0; i < 4; ++i) {
        more.push_back(child(20, Unit::Px, 10, Unit::Px));
        edged->addChild(more.back());
    }
    layoutRoot(*edged);
    EXPECT_FLOAT_EQ(more[2]->pos.y, 20.0f);
    EXPECT_FLOAT_EQ(more[3]->pos.x, 20.0f);
    EXPECT_FLOAT_EQ(more[3]->pos.y, 0.0f);
}

// The 50 px item cannot fit a 30 px line even when that line is empty, so opening another line
// would never help. Layout gives up there and leaves the items after it unplaced.
TEST(sui_layout, gridItemLargerThanAnEmptyLineStopsInsteadOfLooping)
{
    auto grid = box(100, 30, VerticalGrid);
    auto huge = child(20, Unit::Px, 50, Unit::Px);
    auto next = child(20, Unit::Px, 10, Unit::Px);
    // A position the layout would not produce, so finding it unchanged proves that this item was
    // never placed.
    next->pos = CIwFVec2(-7, -7);
    grid->addChild(huge);
    grid->addChild(next);
    layoutRoot(*grid);
    EXPECT_FLOAT_EQ(next->pos.x, -7.0f);
}

// The items need 180 px in a box of 100. Packing them against the end would put the first at -80,
// out of reach because the offset cannot rise above 0; they start at 0 instead, and the limit
// becomes 100 - 180 = -80.
TEST(sui_layout, endGravityOverflowStartsAtTheTopAndScrolls)
{
    auto root = box(100, 100);
    root->setScrollable(false, true);
    std::vector<std::shared_ptr<Widget>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(child(10, Unit::Px, 60, Unit::Px));
        items.back()->gravity = End;
        root->addChild(items.back());
    }
    layoutRoot(*root);
    EXPECT_FLOAT_EQ(items[0]->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(root->scrollMin.y, -80.0f);
}

// Offsets run from 100 - 250 = -150 up to 0, and values outside that range are clamped, not
// rejected.
TEST(sui_layout, scrollLimitsClampTheOffset)
{
    auto root = box(100, 100);
    root->addChild(child(10, Unit::Px, 250, Unit::Px));
    layoutRoot(*root);
    EXPECT_FLOAT_EQ(root->scrollMin.y, -150.0f);
    root->setScrollY(-500);
    EXPECT_FLOAT_EQ(root->scroll.y, -150.0f);
    root->setScrollY(30);
    EXPECT_FLOAT_EQ(root->scroll.y, 0.0f);
}

TEST(sui_layout, wheelScrollsByTwentyPointsOrTheHeight)
{
    // Without an engine the density factor is 1: a step is 20 pixels, at most the height.
    for (float height : { 1000.0f, 15.0f }) {
        auto root = box(100, height);
        root->setScrollable(false, true);
        // Content far taller than either box keeps the scroll limit from cutting the step short,
        // so only the step rule is measured: 20 for height 1000, 15 for height 15.
        root->addChild(child(10, Unit::Px, 5000, Unit::Px));
        layoutRoot(*root);
        TouchEvent wheel(EventCode::Wheel, 0, 0, -1.0f, nullptr, 0);
        root->dispatch(wheel, Event::AtTarget);
        EXPECT_FLOAT_EQ(root->scroll.y, -std::min(height, 20.0f));
    }
}

// The dispatcher must still exist once its listeners are gone, since it is dereferenced again
// after scrolling is turned off.
TEST(sui_layout, turningScrollingOffRemovesItsListeners)
{
    Container c;
    c.setScrollable(true, true);
    EXPECT_EQ(c.peekEventDispatcher()->size(), 4u);
    c.setScrollable(false, false);
    EXPECT_TRUE(c.peekEventDispatcher()->empty());
}

// Along the row, widths, margins and paddings add up to 65. Across it only the tallest child
// counts, so the height is 2 + 25 and not 2 + 10 + 25.
TEST(sui_layout, contentSizesSumChildrenAndPaddings)
{
    auto root = std::make_shared<Container>();
    root->layout = Horizontal;
    root->width = 1;
    root->widthUnit = Unit::Content;
    root->height = 1;
    root->heightUnit = Unit::Content;
    root->padding.left = 4;
    root->padding.right = 6;
    root->padding.top = 2;
    auto a = child(30, Unit::Px, 10, Unit::Px);
    auto b = child(20, Unit::Px, 25, Unit::Px);
    b->margins.left = 5;
    root->addChild(a);
    root->addChild(b);
    layoutRoot(*root);
    EXPECT_FLOAT_EQ(root->size.x, 4 + 30 + 5 + 20 + 6);
    EXPECT_FLOAT_EQ(root->size.y, 2 + 25);
}

// Shares of a box as large as its content are shares of the size the other children give it:
// a layer over the whole box, a half-wide stripe along it, in either direction of layout.
TEST(sui_layout, sharesOfAContentSizedBoxFollowItsContent)
{
    // Both directions give the same numbers because the overlapping children add nothing to the
    // content: 120 wide, and 40 + 4 = 44 high. The shares are taken from that full box, padding
    // included; the stripe's 0.25 * 44 = 11 is then cut to its maximum of 10.
    for (int layout : { Vertical, Horizontal }) {
        SCOPED_TRACE(layout == Vertical ? "vertical" : "horizontal");
        auto root = std::make_shared<Container>();
        root->layout = layout;
        root->width = root->height = 1;
        root->widthUnit = root->heightUnit = Unit::Content;
        root->padding.top = 4;
        auto fixed = child(120, Unit::Px, 40, Unit::Px);
        auto layer = child(1, Unit::Percent, 1, Unit::Percent);
        layer->visibility = Overlapping;
        auto stripe = child(0.5f, Unit::Percent, 0.25f, Unit::Percent);
        stripe->visibility = Overlapping;
        stripe->maxHeight = 10;
        root->addChild(fixed);
        root->addChild(layer);
        root->addChild(stripe);
        // The second pass starts from sizes already set by the first; if the shares fed back into
        // the content size, the box would change here.
        for (int pass = 0; pass < 2; ++pass) {  // the first layout and every later one
            layoutRoot(*root);
            EXPECT_FLOAT_EQ(root->size.x, 120.0f);
            EXPECT_FLOAT_EQ(root->size.y, 44.0f);
            EXPECT_FLOAT_EQ(layer->size.x, 120.0f);
            EXPECT_FLOAT_EQ(layer->size.y, 44.0f);
            EXPECT_FLOAT_EQ(stripe->size.x, 60.0f);
            EXPECT_FLOAT_EQ(stripe->size.y, 10.0f) << "a share keeps to its maximum";
        }
    }
}

TEST(sui_layout, findWidgetByNameSearchesDirectChildrenOnly)
{
    Container root;
    auto inner = std::make_shared<Container>();
    auto grandchild = std::make_shared<Widget>();
    grandchild->name = "x";
    inner->addChild(grandchild);
    root.addChild(inner);
    EXPECT_EQ(root.findWidgetByName("x"), nullptr);
    EXPECT_EQ(inner->findWidgetByName("x"), grandchild);
}

TEST(sui_layout, pressReachesTheDeepestWidgetAndBubblesUp)
{
    auto root = box(200, 200);
    auto mid = box(100, 100);
    auto leaf = child(50, Unit::Px, 50, Unit::Px);
    mid->addChild(leaf);
    root->addChild(mid);
    layoutRoot(*root);
    root->draw(CIwFVec2(0, 0), 1.0f);  // records screen positions (no GL context needed for a transparent tree)
    // Static so that the lambda can use it without a capture; it outlives the test body, hence the
    // clear before use.
    static std::vector<Widget*> order;
    order.clear();
    auto note = [](Event& e) { order.push_back(e.target); };
    for (Widget* w : { static_cast<Widget*>(root.get()), static_cast<Widget*>(mid.get()), leaf.get() })
        w->addListener(EventCode::Press, note, nullptr);
    TouchEvent press(EventCode::Press, 10, 10, 0, nullptr, 1);
    std::shared_ptr<Widget> touched;
    std::shared_ptr<Widget> hook;
    // Depth counts from the 0 passed for the root: mid is 1, leaf is 2. The point (10, 10) lies
    // inside all three boxes, so the deepest one wins.
    int depth = root->touchChildren(press, touched, hook, 0);
    EXPECT_EQ(touched, leaf);
    EXPECT_EQ(depth, 2);
    // The target changes to each widget as the event bubbles, while the source stays the leaf that
    // was hit.
    EXPECT_EQ(order, (std::vector<Widget*> { leaf.get(), mid.get(), root.get() }));
    EXPECT_EQ(press.source, leaf.get());
}

}  // namespace
