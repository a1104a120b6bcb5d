// Where a dialog's layer puts its content: in the middle as a container places it, unless it would
// hide the work the window shows (a 3D view's models); then above or below it, whichever is nearer
// the middle and fits, or where it hides the least of work that fills the window.
#include <gtest/gtest.h>

#include <memory>

#include "sui/Container.h"
#include "sui/DialogLayer.h"

using namespace sui;

namespace {

struct PlaceCase {
    const char* what;
    CIwFVec2 workTopLeft, workBottomRight;
    float expectedTop;
};

// A 300 x 100 dialog centred at (250, 250) in a layer from 0 to 600.
TEST(sui_dialogplace, theDialogMovesClearOfTheWorkWhereTheWindowHasRoom)
{
    const PlaceCase cases[] = {
        { "work beside the dialog", { 600, 240 }, { 700, 300 }, 250 },
        { "work above the dialog's middle place", { 250, 100 }, { 350, 200 }, 250 },
        { "work across the middle: below is nearer", { 250, 260 }, { 350, 320 }, 336 },
        { "work across the middle: above is nearer", { 250, 260 }, { 350, 420 }, 144 },
        { "no room below", { 250, 240 }, { 350, 520 }, 124 },
        { "no room above", { 250, 30 }, { 350, 400 }, 416 },
        { "work filling the window: where it hides least", { 0, 20 }, { 800, 580 }, 8 },
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(dialogTopClearOf({ 250, 250 }, { 300, 100 }, 0, 600, c.workTopLeft, c.workBottomRight),
                        c.expectedTop);
    }
    // A dialog as tall as the window has nowhere else to go.
    EXPECT_FLOAT_EQ(dialogTopClearOf({ 250, 5 }, { 300, 590 }, 0, 600, { 250, 200 }, { 350, 300 }), 5);
}

// A widget that shows the user's work in a box of the window, as a 3D view shows its models.
class WorkView : public Widget {
public:
    bool workShown(CIwFVec2& topLeft, CIwFVec2& bottomRight) const override
    {
        if (!shows)
            return false;
        topLeft = work[0];
        bottomRight = work[1];
        return true;
    }
    bool shows { true };
    CIwFVec2 work[2];
};

std::shared_ptr<Container> fixedBox(float w, float h)
{
    auto b = std::make_shared<Container>();
    b->width = w;
    b->height = h;
    return b;
}

// The layer as a window holds it: the dialog and what it holds move clear of the view's models,
// and stay in the middle once the view shows none.
TEST(sui_dialogplace, aDialogLayerLaysItsDialogOutClearOfTheModels)
{
    auto window = fixedBox(800, 600);
    window->layout = Horizontal;
    auto view = std::make_shared<WorkView>();
    view->width = 1;
    view->widthUnit = Unit::Percent;
    view->height = 1;
    view->heightUnit = Unit::Percent;
    view->visibility = Overlapping;
    view->work[0] = { 350, 260 };
    view->work[1] = { 450, 340 };
    window->addChild(view);

    auto layer = std::make_shared<DialogLayer>();
    layer->width = 1;
    layer->widthUnit = Unit::Percent;
    layer->height = 1;
    layer->heightUnit = Unit::Percent;
    layer->visibility = Overlapping;
    auto dialog = fixedBox(300, 100);
    dialog->gravity = Center;
    dialog->alignment = Center;
    auto button = fixedBox(80, 30);
    dialog->addChild(button);
    layer->addChild(dialog);
    window->addChild(layer);

    window->layoutBranch(Recurse | ResetContent | ResetAll);
    EXPECT_FLOAT_EQ(dialog->pos.x, 250);
    EXPECT_FLOAT_EQ(dialog->pos.y, 144) << "the dialog hides the models";
    EXPECT_FLOAT_EQ(button->pos.y, 144) << "the dialog's content stayed behind";

    view->shows = false;
    window->layoutBranch(Recurse | ResetContent | ResetAll);
    EXPECT_FLOAT_EQ(dialog->pos.y, 250);
    EXPECT_FLOAT_EQ(button->pos.y, 250);
}

}  // namespace
