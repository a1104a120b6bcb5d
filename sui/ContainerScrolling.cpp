// The container's scrolling: limits, the wheel, dragging the content and scrolling a child into view.
#include "sui/Container.h"

#include <algorithm>

#include "sui/Engine.h"
#include "sui/RowScroll.h"

namespace sui {

// ---- scrolling ----

void Container::setScrollable(bool x, bool y)
{
    // One set of listeners serves both axes, so they change only between no scrolling and some.
    // Going from x alone to both must not register them twice.
    if ((x || y) && !scrollableX && !scrollableY)
        addScrollListeners();
    else if (!x && !y && (scrollableX || scrollableY))
        removeScrollListeners();
    scrollableX = x;
    scrollableY = y;
}

void Container::addScrollListeners()
{
    EventDispatcher* d = getEventDispatcher();
    if (gestureScrolling) {
        for (int code : { EventCode::GestureBegin, EventCode::GestureMove, EventCode::GestureEnd })
            d->addListener(code, &Container::onTouchScrollable, this);
    } else {
        for (int code : { EventCode::Wheel, EventCode::Press, EventCode::Move, EventCode::Release })
            d->addListener(code, &Container::onTouchScrollable, this);
    }
}

void Container::removeScrollListeners()
{
    EventDispatcher* d = peekEventDispatcher();
    if (!d)
        return;
    // Takes off both sets, so it works even if gestureScrolling has changed since they were added.
    for (int code : { EventCode::GestureBegin, EventCode::GestureMove, EventCode::GestureEnd, EventCode::Wheel,
             EventCode::Press, EventCode::Move, EventCode::Release })
        d->removeListener(code, &Container::onTouchScrollable);
}

float Container::limitScroll(float v, int axis) const
{
    // The upper limit is tested first, so it wins if the limits should ever cross.
    if (v > scrollMax[axis])
        return scrollMax[axis];
    if (v < scrollMin[axis])
        return scrollMin[axis];
    return v;
}

void Container::dispatchScrolled()
{
    Event scrolled(EventCode::Scrolled);
    dispatch(scrolled, Event::AtTarget);
}

// Scrolls vertically if that is possible, otherwise sideways. The result tells whether anything
// moved, so a wheel turned at the limit sends no event.
bool Container::applyWheel(float value)
{
    float ddpi = Engine::density();
    int axis = scrollableY ? 1 : (scrollableX ? 0 : -1);
    if (axis < 0)
        return false;
    float before = scroll[axis];
    // A step is 20 units times the density, but no more than the container's own length: at
    // density 2 and a height of 300, a value of -1 moves by -40.
    scroll[axis] = limitScroll(scroll[axis] + std::min(size[axis], 20.0f * ddpi) * value, axis);
    return scroll[axis] != before;
}

void Container::onTouchScrollable(Event& e)
{
    auto* c = static_cast<Container*>(e.data);
    auto* t = dynamic_cast<TouchEvent*>(&e);
    if (!c || !t)
        return;
    // Works from the fixed origin rather than from the last move, so the content stays under the
    // pointer again after it has been held at a limit.
    auto dragTo = [&]() {
        CIwFVec2 before = c->scroll;
        if (c->scrollableX)
            c->scroll.x = c->limitScroll(static_cast<float>(t->x) - c->dragOrigin.x, 0);
        if (c->scrollableY)
            c->scroll.y = c->limitScroll(static_cast<float>(t->y) - c->dragOrigin.y, 1);
        if (c->scroll != before)
            c->dispatchScrolled();
    };
    const CIwFVec2 p(static_cast<float>(t->x), static_cast<float>(t->y));
    switch (t->type) {
    // Nothing scrolls at the press; the drag begins once a move leads away from the gesture's
    // origin.
    case EventCode::Press:
        if (!c->gestureScrolling)
            t->hookPointer();
        break;
    case EventCode::Move:
    case EventCode::LeaveBranch:
        if (c->gestureScrolling)
            break;
        if (!c->dragScrolling && !Engine::closeToGestureOrigin(p)) {
            // Taken at the move that starts the drag, so the content does not jump by the distance
            // already covered. At y 200 with a scroll of -50 the origin is 250, and moving on to
            // 180 gives -70.
            c->dragOrigin = p - c->scroll;
            engine().releaseFocus();
            c->dragScrolling = true;
        }
        if (c->dragScrolling)
            dragTo();
        break;
    case EventCode::Release:
        if (!c->gestureScrolling)
            c->dragScrolling = false;
        break;
    case EventCode::GestureBegin:
        c->dragOrigin = p - c->scroll;
        c->dragScrolling = true;
        t->hookPointer();
        break;
    case EventCode::GestureMove:
        // A move without a begin before it has no valid origin and is ignored.
        if (c->dragScrolling)
            dragTo();
        break;
    case EventCode::GestureEnd:
        c->dragScrolling = false;
        break;
    case EventCode::Wheel:
        if (c->applyWheel(t->value))
            c->dispatchScrolled();
        break;
    default:
        break;
    }
}

// The setters keep to the limits but send no Scrolled event.
void Container::setScrollX(float v) { scroll.x = limitScroll(v, 0); }
void Container::setScrollY(float v) { scroll.y = limitScroll(v, 1); }

// Brings the offset back within limits that may have changed, and tells whether it had to move.
bool Container::checkScrollXLimits()
{
    float before = scroll.x;
    scroll.x = limitScroll(scroll.x, 0);
    return scroll.x != before;
}

bool Container::checkScrollYLimits()
{
    float before = scroll.y;
    scroll.y = limitScroll(scroll.y, 1);
    return scroll.y != before;
}

// Takes y without the scroll offset and moves only as far as needed. In a view from 0 to 100, an
// item at 150 of height 20 gives -70, so that it ends at the lower edge. An item already in view
// changes nothing.
void Container::scrollToY(float y, float h)
{
    if (y + h + scroll.y > pos.y + size.y)
        scroll.y = limitScroll(pos.y + size.y - y - h, 1);
    else if (pos.y > scroll.y + y)
        scroll.y = limitScroll(pos.y - y, 1);
}

void Container::scrollToX(float x, float w)
{
    if (x + w + scroll.x > pos.x + size.x)
        scroll.x = limitScroll(pos.x + size.x - x - w, 0);
    else if (pos.x > scroll.x + x)
        scroll.x = limitScroll(pos.x - x, 0);
}

// Brings the nearest child that is cut off on the given side fully into view. In a row from 0 to
// 100 with three children of 40, the third ends at 120, so the row scrolls to -20; going back, the
// first is cut and it returns to 0. The result tells whether the row moved.
bool scrollRowToNextChild(Container& row, bool towardsStart)
{
    // Less than a pixel out of view is no cut child; beyond any limit a row can have.
    constexpr float kWhole = 1.0f;
    constexpr float kFarAway = 1.0e9f;
    const float start = row.pos.x, end = row.pos.x + row.size.x;
    const Widget* next = nullptr;
    for (const auto& child : row.children) {
        if (!child || (child->visibility & VisTakesSpace) == 0 || child->size.x <= 0.0f)
            continue;
        const float left = child->pos.x + row.scroll.x, right = left + child->size.x;
        // Compares positions, so the nearest child is found whatever the order of the list.
        if (towardsStart ? left < start - kWhole && (!next || child->pos.x > next->pos.x)
                         : right > end + kWhole && (!next || child->pos.x < next->pos.x))
            next = child.get();
    }
    // With every child whole on that side, a margin after the last one may still lie out of
    // view: the row goes to its limit.
    const float before = row.scroll.x;
    if (!next)
        row.setScrollX(towardsStart ? kFarAway : -kFarAway);
    else
        row.setScrollX(towardsStart ? start - next->pos.x : end - next->pos.x - next->size.x);
    return row.scroll.x != before;
}

void Container::scrollTo(const Widget* w)
{
    if (!w)
        return;
    // Both axes are adjusted from the positions of the last layout, so w must have been placed
    // before.
    scrollToY(w->pos.y, w->size.y);
    scrollToX(w->pos.x, w->size.x);
}

}  // namespace sui
