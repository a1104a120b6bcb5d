/*
 * Checks the geometry of an overlay placed against an anchor widget, and the child handling of two
 * containers: one that reorders an OK and cancel pair, one that shows a single page at a time. No
 * screen or engine loop is involved; the tests call the layout or dispatch an event themselves and
 * read the resulting positions, sizes and child order. The overlay tests share a small scene whose
 * settings must be complete before it is placed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sui/OkCancelButton.h"
#include "sui/Overlay.h"
#include "sui/PagesContainer.h"

using namespace sui;

namespace {

// A 400 by 300 parent with an 80 by 20 anchor at (100, 50). The overlay is the anchor's sibling,
// so both positions are in the parent's coordinates.
struct Scene {
    std::shared_ptr<Container> parent = std::make_shared<Container>();
    std::shared_ptr<Widget> anchor = std::make_shared<Widget>();
    std::shared_ptr<Overlay> overlay = std::make_shared<Overlay>();

    Scene()
    {
        parent->size = CIwFVec2(400, 300);
        anchor->pos = CIwFVec2(100, 50);
        anchor->size = CIwFVec2(80, 20);
        parent->addChild(anchor);
        parent->addChild(overlay);
        overlay->anchor = anchor;
    }
    void fixedSize(float w, float h)
    {
        overlay->width = w;
        overlay->widthUnit = Unit::Px;
        overlay->height = h;
        overlay->heightUnit = Unit::Px;
    }
    // Size comes first: end and centre gravity, and keeping inside the parent, all need the
    // overlay's final size to work out its position.
    void place()
    {
        overlay->calculateSize(Recurse | ResetAll);
        overlay->update();
    }
};

TEST(sui_overlay, placesItselfAtItsAnchor)
{
    struct Case {
        const char* what;
        int alignment, gravity;
        CIwFVec2 anchorPoint;
        float rightMargin;  // < 0: not given
        CIwFVec2 pos;
    };
    // The anchor point is a fraction of the anchor's size. (1, 1) is the corner (180, 70), and
    // taking off 40 by 30 gives (140, 40); the middle is (140, 60), and taking off half the size
    // gives (120, 45). With only a right margin of 10 the overlay ends at x 90 and so starts at
    // 50.
    for (const Case& c : {
             Case { "below-left corner by default", Start, Start, CIwFVec2(0, 0), -1, CIwFVec2(100, 50) },
             Case { "bottom-right on bottom-right", End, End, CIwFVec2(1, 1), -1, CIwFVec2(140, 40) },
             Case { "centred", Center, Center, CIwFVec2(0.5f, 0.5f), -1, CIwFVec2(120, 45) },
             Case { "only a right margin: ends before the anchor", Start, Start, CIwFVec2(0, 0), 10, CIwFVec2(50, 50) },
         }) {
        Scene s;
        s.fixedSize(40, 30);
        s.overlay->alignment = c.alignment;
        s.overlay->gravity = c.gravity;
        s.overlay->anchorPoint = c.anchorPoint;
        // A margin of 0 would still count as given, so a negative number marks the cases that must
        // leave the margin and its unit untouched.
        if (c.rightMargin >= 0) {
            s.overlay->margins.right = c.rightMargin;
            s.overlay->margins.rightUnit = Unit::Px;
        }
        s.place();
        EXPECT_FLOAT_EQ(s.overlay->pos.x, c.pos.x) << c.what;
        EXPECT_FLOAT_EQ(s.overlay->pos.y, c.pos.y) << c.what;
    }
}

// Half of the anchor's 80 is 40, where half of the parent would be 200. The height is 20 - 4 - 6 =
// 10, and the top margin moves the overlay from y 50 down to 54.
TEST(sui_overlay, takesItsSizeFromTheAnchor)
{
    Scene s;
    s.overlay->width = 0.5f;
    s.overlay->widthUnit = Unit::Percent;  // of the anchor, not of the parent
    s.overlay->margins.top = 4;
    s.overlay->margins.topUnit = Unit::Px;
    s.overlay->margins.bottom = 6;
    s.overlay->margins.bottomUnit = Unit::Px;  // height not given: anchor height minus both margins
    s.place();
    EXPECT_FLOAT_EQ(s.overlay->size.x, 40.0f);
    EXPECT_FLOAT_EQ(s.overlay->size.y, 10.0f);
    EXPECT_FLOAT_EQ(s.overlay->pos.y, 54.0f);
}

TEST(sui_overlay, keepsInsideItsParentByMovingOrShrinking)
{
    // Starts 50 px in and would pass the parent's right edge by 30 px.
    for (unsigned flags : { 3u, 1u, 0u }) {
        // A new scene for each value, since placing changes the overlay's position and size.
        Scene s;
        s.parent->size = CIwFVec2(200, 300);
        s.anchor->pos = CIwFVec2(50, 10);
        s.fixedSize(180, 20);
        s.overlay->flags = flags;
        s.place();
        // With 3 the overlay keeps its width and moves left; its right edge is then at 19 + 180 =
        // 199.
        if (flags == 3) {
            EXPECT_FLOAT_EQ(s.overlay->pos.x, 19.0f);  // 31 px left: one pixel inside
            EXPECT_FLOAT_EQ(s.overlay->size.x, 180.0f);
        } else if (flags == 1) {
            EXPECT_FLOAT_EQ(s.overlay->pos.x, 50.0f);
            // With 1 it stays where it is and gives up width instead: 199 - 50 = 149.
            EXPECT_FLOAT_EQ(s.overlay->size.x, 149.0f);
        } else {
            EXPECT_FLOAT_EQ(s.overlay->size.x, 180.0f);
        }
    }
}

// Here the anchor point is read as a position in pixels and not as a fraction.
TEST(sui_overlay, withoutAnAnchorStandsAtItsPoint)
{
    Scene s;
    // Only the overlay lets go of the anchor; the scene still holds the widget, and it stays a
    // child of the parent.
    s.overlay->anchor.reset();
    s.fixedSize(10, 10);
    s.overlay->anchorPoint = CIwFVec2(33, 44);
    s.place();
    EXPECT_FLOAT_EQ(s.overlay->pos.x, 33.0f);
    EXPECT_FLOAT_EQ(s.overlay->pos.y, 44.0f);
    EXPECT_TRUE(s.overlay->isOverlay());
    EXPECT_EQ(s.overlay->visibility, Overlapping);
}

std::shared_ptr<Widget> named(const char* n)
{
    auto w = std::make_shared<Widget>();
    w->name = n;
    return w;
}

// The children are added with OK first, and the opening event has to swap the outer two while the
// separator stays in the middle.
TEST(sui_overlay, okCancelPairPutsOkLastWhenOpened)
{
    auto pair = std::make_shared<OkCancelButton>();
    pair->addChild(named("ok_button"));
    pair->addChild(named("button_seperator"));
    pair->addChild(named("cancel_button"));
    Event opening(EventCode::Opening);
    pair->dispatchToBranch(opening);
    ASSERT_EQ(pair->children.size(), 3u);
    EXPECT_EQ(pair->children[0]->name, "cancel_button");
    EXPECT_EQ(pair->children[1]->name, "button_seperator");
    EXPECT_EQ(pair->children[2]->name, "ok_button");
    // A clone reorders its own children on its own opening.
    auto copy = std::dynamic_pointer_cast<OkCancelButton>(pair->clone());
    ASSERT_TRUE(copy);
    copy->init();
    // The pointer must lead to the clone's own third child; one carried over from the original
    // would point into another widget tree.
    EXPECT_EQ(copy->okButton, copy->children[2].get());
}

std::shared_ptr<Container> page(const char* n, float h)
{
    auto p = std::make_shared<Container>();
    p->name = n;
    p->width = 10;
    p->height = h;
    return p;
}

// The height comes from the tallest page even though the first one is current: 250 + 3 + 5 = 258.
// It is then fixed in pixels.
TEST(sui_overlay, pagesShowOneChildAndFitTheTallest)
{
    auto pages = std::make_shared<PagesContainer>();
    pages->width = 100;
    pages->heightUnit = Unit::Content;
    pages->padding.top = 3;
    pages->padding.bottom = 5;
    pages->padding.left = 100;  // horizontal paddings do not count towards a height
    pages->addChild(page("first", 100));
    pages->addChild(page("second", 250));
    pages->layoutBranch(Recurse | ResetAll | FirstLayout);
    EXPECT_FLOAT_EQ(pages->size.y, 258.0f);
    EXPECT_EQ(pages->heightUnit, Unit::Px);

    EXPECT_TRUE(pages->changeCurrentPage("second"));
    EXPECT_EQ(pages->children[0]->visibility, Collapsed);
    EXPECT_EQ(pages->children[1]->visibility, Visible);
    // The result tells whether the page changed. The page already shown, an unknown name and a
    // widget that is no child all give false and leave the current page alone.
    EXPECT_FALSE(pages->changeCurrentPage("second"));
    EXPECT_FALSE(pages->changeCurrentPage("nothing"));
    Widget stranger;
    EXPECT_FALSE(pages->changeCurrentPage(&stranger));
    EXPECT_EQ(pages->getCurrentPage(), pages->children[1]);
}

}  // namespace
