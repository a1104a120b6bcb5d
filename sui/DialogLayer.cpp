#include "sui/DialogLayer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace sui {

namespace {

// Between the dialog and the work it leaves in sight, and between the dialog and the window's
// edges when it moves.
constexpr float kGapToWork = 16.0f;
constexpr float kWindowMargin = 8.0f;

void growWork(const Widget& widget, const Widget* except, bool& any, CIwFVec2& topLeft, CIwFVec2& bottomRight)
{
    if (&widget == except || !widget.isDrawn())
        return;
    CIwFVec2 a, b;
    if (widget.workShown(a, b)) {
        if (!any) {
            topLeft = a;
            bottomRight = b;
        } else {
            topLeft = CIwFVec2(std::min(topLeft.x, a.x), std::min(topLeft.y, a.y));
            bottomRight = CIwFVec2(std::max(bottomRight.x, b.x), std::max(bottomRight.y, b.y));
        }
        any = true;
    }
    if (const auto* container = dynamic_cast<const Container*>(&widget))
        for (const auto& child : container->children)
            if (child)
                growWork(*child, except, any, topLeft, bottomRight);
}

}  // namespace

bool workShownIn(const Container& window, const Widget* except, CIwFVec2& topLeft, CIwFVec2& bottomRight)
{
    bool any = false;
    for (const auto& child : window.children)
        if (child)
            growWork(*child, except, any, topLeft, bottomRight);
    return any;
}

float dialogTopClearOf(CIwFVec2 at, CIwFVec2 size, float top, float bottom, CIwFVec2 workTopLeft,
                       CIwFVec2 workBottomRight)
{
    const float centred = at.y;
    const auto hidden = [&](float y) {
        return std::max(0.0f, std::min(y + size.y, workBottomRight.y) - std::max(y, workTopLeft.y));
    };
    const bool besideWork = at.x + size.x <= workTopLeft.x || workBottomRight.x <= at.x;
    if (besideWork || hidden(centred) <= 0.0f)
        return centred;
    const float highest = top + kWindowMargin, lowest = bottom - kWindowMargin - size.y;
    // Content as tall as the window has nowhere else to go.
    if (lowest < highest)
        return centred;
    const float above = std::floor(workTopLeft.y - kGapToWork - size.y);
    const float below = std::ceil(workBottomRight.y + kGapToWork);
    const bool aboveFits = above >= highest, belowFits = below <= lowest;
    if (aboveFits && belowFits)
        return std::fabs(above - centred) <= std::fabs(below - centred) ? above : below;
    if (aboveFits)
        return above;
    if (belowFits)
        return below;
    // Work that fills the window: the place that hides the least of it, the middle on a tie.
    float best = centred;
    for (float y : { std::clamp(above, highest, lowest), std::clamp(below, highest, lowest) })
        if (hidden(y) < hidden(best))
            best = y;
    return best;
}

void DialogLayer::calculateChildrenPositions()
{
    Container::calculateChildrenPositions();
    const auto* window = dynamic_cast<const Container*>(parent);
    CIwFVec2 workTopLeft, workBottomRight;
    if (!window || !workShownIn(*window, this, workTopLeft, workBottomRight))
        return;
    // The children's own children are placed after this, from where their parents now stand.
    for (const auto& child : children)
        if (child && child->takesSpace() && !child->isOverlay())
            child->pos.y = dialogTopClearOf(child->pos, child->size, pos.y, pos.y + size.y, workTopLeft, workBottomRight);
}

std::shared_ptr<Widget> DialogLayer::_clone() const
{
    return std::make_shared<DialogLayer>(*this);
}

}  // namespace sui
