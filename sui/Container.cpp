#include "sui/Container.h"

#include <algorithm>
#include <cmath>

#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/SuiReader.h"

namespace sui {

namespace {

using ChildList = std::vector<std::shared_ptr<Widget>>;

Unit unitOf(const Widget& w, int axis) { return axis == 0 ? w.widthUnit : w.heightUnit; }
float lengthOf(const Widget& w, int axis) { return axis == 0 ? w.width : w.height; }
float maxOf(const Widget& w, int axis) { return axis == 0 ? w.maxWidth : w.maxHeight; }

}  // namespace

Container::~Container()
{
    for (auto& c : children)
        if (c && c->parent == this)
            c->parent = nullptr;
}

// ---- children ----

void Container::addChild(const std::shared_ptr<Widget>& w)
{
    if (!w)
        return;
    std::shared_ptr<Widget> keep = w;
    children.erase(std::remove(children.begin(), children.end(), keep), children.end());
    children.push_back(keep);
    keep->parent = this;
}

void Container::addClonedChildren(const Widgets& list)
{
    for (const auto& w : list) {
        if (!w)
            continue;
        std::shared_ptr<Widget> c = w->clone();
        children.push_back(c);
        c->parent = this;
    }
}

void Container::addChildAt(const std::shared_ptr<Widget>& w, unsigned index)
{
    if (!w)
        return;
    std::shared_ptr<Widget> keep = w;
    children.erase(std::remove(children.begin(), children.end(), keep), children.end());
    if (index >= children.size())
        children.push_back(keep);
    else
        children.insert(children.begin() + index, keep);
    keep->parent = this;
}

void Container::removeChild(const Widget* w)
{
    auto it = find(w);
    if (it == children.end())
        return;
    std::shared_ptr<Widget> keep = *it;  // the caller's pointer may be this very entry
    children.erase(it);
    keep->parent = nullptr;
}

void Container::replaceChild(const std::shared_ptr<Widget>& oldChild, const std::shared_ptr<Widget>& newChild)
{
    auto it = find(oldChild.get());
    if (it == children.end())
        return;
    std::shared_ptr<Widget> keepOld = *it;
    keepOld->parent = nullptr;
    *it = newChild;
    if (newChild)
        newChild->parent = this;
}

void Container::removeChildren()
{
    for (auto& c : children)
        if (c)
            c->parent = nullptr;
    children.clear();
}

Widgets::iterator Container::find(const Widget* w)
{
    return std::find_if(children.begin(), children.end(), [w](const auto& c) { return c.get() == w; });
}

const std::shared_ptr<Widget>& Container::findWidgetByName(const char* childName) const
{
    for (const auto& c : children)
        if (c && childName && c->name == childName)
            return c;
    return NullWidgetPtr;
}

const std::shared_ptr<Widget>& Container::getChildPtr(const Widget* w) const
{
    for (const auto& c : children)
        if (c.get() == w && w)
            return c;
    return NullWidgetPtr;
}

const std::shared_ptr<Widget>& Container::childAfter(const Widget* w, std::function<bool(Widget*)> accept) const
{
    auto it = std::find_if(children.begin(), children.end(), [w](const auto& c) { return c.get() == w; });
    if (it == children.end())
        return NullWidgetPtr;
    for (++it; it != children.end(); ++it)
        if (!accept || accept(it->get()))
            return *it;
    return NullWidgetPtr;
}

const std::shared_ptr<Widget>& Container::childBefore(const Widget* w, std::function<bool(Widget*)> accept) const
{
    auto it = std::find_if(children.rbegin(), children.rend(), [w](const auto& c) { return c.get() == w; });
    if (it == children.rend())
        return NullWidgetPtr;
    for (++it; it != children.rend(); ++it)
        if (!accept || accept(it->get()))
            return *it;
    return NullWidgetPtr;
}

bool Container::forEach(std::function<bool(std::shared_ptr<Widget>)> fn) const
{
    for (const auto& c : children)
        if (!fn(c))
            return false;
    return true;
}

// ---- size pass ----

void Container::resetSize(int& flags)
{
    if (!(flags & (ResetContent | ResetAll)))
        return;
    if (flags & ResetAll) {
        resolve(size.x, width, widthUnit, true, -1.0f);
        resolve(size.y, height, heightUnit, true, -1.0f);
    } else {
        if (widthUnit == Unit::Content)
            size.x = -1.0f;
        if (heightUnit == Unit::Content)
            size.y = -1.0f;
    }
    flags &= ~(ResetContent | ResetAll);
}

bool Container::calculateSize(int flags)
{
    // A copy, so that the list may change while children measure themselves.
    ChildList list(children.begin(), children.end());
    resetSize(flags);
    if (flags & Recurse)
        sizeValid = false;
    else if (sizeValid)
        return true;

    const bool v = isVertical();
    const int m = v ? 1 : 0;
    const int cr = 1 - m;
    float avail = size[m] - padding.start(v, size) - padding.end(v, size);
    float weights = 0.0f;
    const int childFlags = (flags & ~(Recurse | ResetContent | ResetAll)) | Recurse;

    for (const auto& cp : list) {
        if (!cp)
            continue;
        Widget& c = *cp;
        if (flags & Recurse) {
            c.resolve(c.size.x, c.width, c.widthUnit, true, -1.0f);
            c.resolve(c.size.y, c.height, c.heightUnit, true, -1.0f);
        }
        Unit cu = unitOf(c, cr);
        if (cu == Unit::Weight)
            c.size[cr] = size[cr] - c.margins.start(!v, size) - c.margins.end(!v, size)
                - padding.start(!v, size) - padding.end(!v, size);
        else if (cu == Unit::Percent)
            c.size[cr] = size[cr] * lengthOf(c, cr);
        for (int a = 0; a < 2; ++a) {
            Unit u = unitOf(c, a);
            if ((u == Unit::Percent || u == Unit::Weight) && maxOf(c, a) > 0 && c.size[a] > maxOf(c, a))
                c.size[a] = maxOf(c, a);
        }
        Unit mu = unitOf(c, m);
        if (mu == Unit::Percent) {
            if (c.visibility != Collapsed && size[m] >= 0)
                c.size[m] = size[m] * lengthOf(c, m);
            c.calculateSize(childFlags);
            continue;
        }
        c.calculateSize(childFlags);
        if (mu != Unit::Weight) {
            if (c.maxWidth > 0 && c.size.x > c.maxWidth)
                c.size.x = c.maxWidth;
            if (c.maxHeight > 0 && c.size.y > c.maxHeight)
                c.size.y = c.maxHeight;
        }
        if (c.takesSpace() && !c.isOverlay()) {
            if (mu == Unit::Weight)
                weights += lengthOf(c, m);
            else
                avail -= c.size[m];
            avail -= c.margins.start(v, size) + c.margins.end(v, size);
        }
    }
    sizeValid = true;

    for (const auto& cp : list) {
        if (!cp || cp->visibility == Collapsed)
            continue;
        if (weights != 0.0f && unitOf(*cp, m) == Unit::Weight)
            cp->size[m] = lengthOf(*cp, m) * avail / weights;
        if (!cp->calculateSize(flags & ~(Recurse | ResetContent | ResetAll)))
            sizeValid = false;
    }
    if (!Widget::calculateSize(flags)) {
        sizeValid = false;
        return false;
    }
    return sizeValid;
}

void Container::autoSize()
{
    const bool v = isVertical();
    const int m = v ? 1 : 0;
    const int cr = 1 - m;
    const bool mainContent = unitOf(*this, m) == Unit::Content;
    const bool crossContent = unitOf(*this, cr) == Unit::Content;
    if (mainContent)
        size[m] = 0.0f;
    if (crossContent && !isGrid())
        size[cr] = 0.0f;
    for (const auto& cp : children) {
        if (!cp || !cp->takesSpace() || cp->isOverlay())
            continue;
        Widget& c = *cp;
        if (crossContent) {
            if (c.size[cr] < 0) {
                if (unitOf(c, cr) == Unit::Content) {
                    size[cr] = -1.0f;  // not known yet; the next pass tries again
                    return;
                }
                c.size[cr] = 0.0f;
            }
            size[cr] = std::max(size[cr], c.size[cr] + c.margins.start(!v, size) + c.margins.end(!v, size));
        }
        if (mainContent) {
            if (c.size[m] < 0) {
                if (unitOf(c, m) == Unit::Content) {
                    size[m] = -1.0f;
                    return;
                }
                c.size[m] = 0.0f;
            }
            size[m] += c.size[m] + c.margins.start(v, size) + c.margins.end(v, size);
        }
    }
    if (crossContent)
        size[cr] += padding.start(!v, size) + padding.end(!v, size);
    if (mainContent)
        size[m] += padding.start(v, size) + padding.end(v, size);
    if (maxWidth > 0 && size.x > maxWidth)
        size.x = maxWidth;
    if (maxHeight > 0 && size.y > maxHeight)
        size.y = maxHeight;
}

// ---- positions ----

void Container::placeCross(Widget& c, float lineOffset)
{
    const bool v = isVertical();
    const int cr = v ? 0 : 1;
    float m1 = c.margins.start(!v, size);
    float m2 = c.margins.end(!v, size);
    float p2 = padding.end(!v, size);
    switch (c.alignment) {
    case Center:
        c.pos[cr] = pos[cr] + m1 + lineOffset + 0.5f * (size[cr] - m1 - m2 - lineOffset - p2 - c.size[cr]);
        break;
    case End:
        c.pos[cr] = pos[cr] + m1 + size[cr] - m2 - p2 - c.size[cr];
        break;
    default:
        c.pos[cr] = pos[cr] + m1 + lineOffset;
        break;
    }
}

void Container::calculateChildrenPositions()
{
    const bool v = isVertical();
    const int m = v ? 1 : 0;
    const int cr = 1 - m;
    const float padStart = padding.start(v, size);
    const float padEnd = padding.end(v, size);
    const CIwFVec2 origin(pos.x + resolveLength(padding.left, padding.leftUnit, size.x),
        pos.y + resolveLength(padding.top, padding.topUnit, size.y));

    // 1. One cursor per gravity group.
    CIwFVec2 cursor[3] = { origin, origin, origin };
    cursor[Center][m] = 0.0f;
    cursor[End][m] = 0.0f;
    float lineOffset = padding.start(!v, size);
    float lineThickness = 0.0f;
    int itemsInLine = 0;
    const int perLine = (isGrid() && unitOf(*this, m) == Unit::Content) ? static_cast<int>(lengthOf(*this, m)) : 0;
    bool startPresent = false;

    // 2. Place each child.
    ChildList list(children.begin(), children.end());
    for (const auto& cp : list) {
        if (!cp || cp->isOverlay())
            continue;
        Widget& c = *cp;
        const int g = std::clamp(c.gravity, 0, 2);
        const bool overlapping = c.visibility == Overlapping || c.visibility == ClippedOverlapping;
        if (!overlapping && g == Start)
            startPresent = true;
        const float mStart = c.margins.start(v, size);
        const float mEnd = c.margins.end(v, size);
        if (c.takesSpace()) {
            CIwFVec2& cur = cursor[g];
            auto place = [&]() {
                cur[m] += mStart;
                c.pos = cur;
                cur[m] += c.size[m] + mEnd;
            };
            place();
            if (isGrid()) {
                bool full = perLine == 0 ? cur[m] > pos[m] + size[m] : itemsInLine >= perLine;
                if (full) {
                    // An item wider than an empty line would wrap forever: stop for this pass.
                    if (lineThickness == 0.0f)
                        return;
                    lineOffset += lineThickness;
                    cur[m] = pos[m] + padStart;
                    itemsInLine = 0;
                    lineThickness = 0.0f;
                    place();
                }
                if (perLine > 0)
                    itemsInLine += 1;
                lineThickness = std::max(lineThickness, c.size[cr] + c.margins.start(!v, size) + c.margins.end(!v, size));
            }
        } else if (overlapping) {
            float inner = size[m] - padStart - padEnd;
            if (g == Start)
                c.pos[m] = pos[m] + padStart + mStart;
            else if (g == Center)
                c.pos[m] = pos[m] + padStart + 0.5f * (inner - mStart - mEnd - c.size[m]);
            else
                c.pos[m] = pos[m] + inner - c.size[m] - mEnd;
        }
        placeCross(c, lineOffset);
        if (c.widthUnit != Unit::Percent && c.widthUnit != Unit::Weight) {
            c.pos.x = std::floor(c.pos.x);
            c.size.x = std::floor(c.size.x);
        }
        if (c.heightUnit != Unit::Percent && c.heightUnit != Unit::Weight) {
            c.pos.y = std::floor(c.pos.y);
            c.size.y = std::floor(c.size.y);
        }
    }

    // 3. Shift the Center and End groups.
    const float center = cursor[Center][m];
    const float end = cursor[End][m];
    bool overflowCase = false;
    if (center > 0 || end > 0) {
        float offsets[3] = { 0.0f, 0.0f, 0.0f };
        if (v && scrollableY && !startPresent && ((center != 0) != (end != 0))) {
            int g = center != 0 ? Center : End;
            float extent = g == Center ? center : end;
            if (extent > size[m] - padStart - padEnd) {
                overflowCase = true;
                offsets[g] = origin.y;
                scrollMin = CIwFVec2(size.x - cursor[g].x + pos.x,
                    size.y - extent - resolveLength(padding.top, padding.topUnit, size.y));
            }
        }
        if (!overflowCase) {
            offsets[Center] = pos[m] + padStart + 0.5f * (size[m] - padStart - padEnd - center);
            offsets[End] = pos[m] + size[m] - padEnd - end;
        }
        for (const auto& cp : list)
            if (cp && cp->takesSpace() && !cp->isOverlay() && (cp->gravity == Center || cp->gravity == End))
                cp->pos[m] += offsets[cp->gravity];
    }

    // 4. Scroll limits.
    if (!overflowCase) {
        scrollMin = size - (cursor[Start] - pos);
        if (isGrid()) {
            lineOffset += lineThickness;
            if (layout == VerticalGrid && widthUnit == Unit::Content) {
                size.x = lineOffset + resolveLength(padding.right, padding.rightUnit, size.x);
                scrollMin.x = size.x - lineOffset;
            }
            if (layout == HorizontalGrid && heightUnit == Unit::Content) {
                size.y = lineOffset + resolveLength(padding.bottom, padding.bottomUnit, size.y);
                scrollMin.y = size.y - lineOffset;
            }
        }
        scrollMin.x -= resolveLength(padding.right, padding.rightUnit, size.x);
        scrollMin.y -= resolveLength(padding.bottom, padding.bottomUnit, size.y);
    }
    scrollMin.x = std::min(scrollMin.x, 0.0f);
    scrollMin.y = std::min(scrollMin.y, 0.0f);
    scroll.x = limitScroll(scroll.x, 0);
    scroll.y = limitScroll(scroll.y, 1);
}

void Container::update()
{
    calculateChildrenPositions();
    sizeValid = true;
    updateChildren();
    if (!sizeValid) {
        // A descendant changed size while updating: one more round, never a third.
        calculateSize(Recurse);
        calculateChildrenPositions();
        updateChildren();
    }
}

void Container::layoutBranch(int flags)
{
    calculateSize(flags);
    update();
}

void Container::updateChildren()
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c)
            c->update();
}

// ---- drawing and events ----

void Container::drawChildren(const CIwFVec2& offset)
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c)
            c->draw(offset + scroll + c->drawOffset, drawAlpha);
}

int Container::touchChildren(TouchEvent& event, std::shared_ptr<Widget>& touched, std::shared_ptr<Widget>& hook, int depth)
{
    // 1. The topmost child under the pointer.
    std::shared_ptr<Widget> h;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (*it && (*it)->hitTest(event.x, event.y)) {
            h = *it;
            break;
        }
    }
    if (!h)
        return depth;

    auto runGlobal = [&]() {
        EventDispatcher* global = Engine::running() ? engine().globalEventDispatcher : nullptr;
        if (!global || touched)
            return;
        Widget* keep = event.source;
        event.source = h.get();
        global->run(event);
        event.source = keep;
    };

    // 2./3. Descend, or stop at a plain widget. Depths count from the screen's children at 1,
    // so that a plain widget and a container at the same place in the tree get the same depth.
    int r = depth + 1;
    auto* hc = dynamic_cast<Container*>(h.get());
    if (hc && hc->childrenTouch) {
        r = hc->touchChildren(event, touched, hook, depth + 1);
        runGlobal();
        if (event.level > 100)
            return 0;
        if (event.hook == h.get()) {
            hook = h;
            event.hookJustSet = true;
        }
    } else {
        runGlobal();
    }

    // 4. The deepest hit widget gets the event at target.
    if (!touched) {
        touched = h;
        event.source = h.get();
        if (event.level == 0) {
            h->dispatch(event, Event::AtTarget);
            if (event.level != 0)
                return r;
            if (event.hook == h.get()) {
                hook = h;
                event.hookJustSet = true;
            }
        }
    }
    // 5. Every container on the way back up sees it bubbling.
    dispatch(event, Event::Bubbling);
    return r;
}

void Container::dispatchToBranch(Event& event)
{
    dispatch(event, Event::Broadcast);
    if (event.level != 0)
        return;
    ChildList list(children.begin(), children.end());
    for (const auto& c : list) {
        if (!c)
            continue;
        c->dispatchToBranch(event);
        if (event.level > 101)
            return;
    }
}

// ---- scrolling ----

void Container::setScrollable(bool x, bool y)
{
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
    for (int code : { EventCode::GestureBegin, EventCode::GestureMove, EventCode::GestureEnd, EventCode::Wheel,
             EventCode::Press, EventCode::Move, EventCode::Release })
        d->removeListener(code, &Container::onTouchScrollable);
}

float Container::limitScroll(float v, int axis) const
{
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

bool Container::applyWheel(float value)
{
    float ddpi = Engine::density();
    int axis = scrollableY ? 1 : (scrollableX ? 0 : -1);
    if (axis < 0)
        return false;
    float before = scroll[axis];
    scroll[axis] = limitScroll(scroll[axis] + std::min(size[axis], 20.0f * ddpi) * value, axis);
    return scroll[axis] != before;
}

void Container::onTouchScrollable(Event& e)
{
    auto* c = static_cast<Container*>(e.data);
    auto* t = dynamic_cast<TouchEvent*>(&e);
    if (!c || !t)
        return;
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
    case EventCode::Press:
        if (!c->gestureScrolling)
            t->hookPointer();
        break;
    case EventCode::Move:
    case EventCode::LeaveBranch:
        if (c->gestureScrolling)
            break;
        if (!c->dragScrolling && !Engine::closeToGestureOrigin(p)) {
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

void Container::setScrollX(float v) { scroll.x = limitScroll(v, 0); }
void Container::setScrollY(float v) { scroll.y = limitScroll(v, 1); }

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

void Container::scrollTo(const Widget* w)
{
    if (!w)
        return;
    scrollToY(w->pos.y, w->size.y);
    scrollToX(w->pos.x, w->size.x);
}

// ---- overlays ----

void Container::moveOverlaysToFront(const std::shared_ptr<Widget>& anchor)
{
    std::stable_partition(children.begin(), children.end(), [&](const auto& c) {
        return !(c && c->isOverlay() && c->overlayAnchor() == anchor.get());
    });
}

void Container::updateOverlays(const Widget* anchor)
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c && c->isOverlay() && c->overlayAnchor() == anchor)
            c->update();
}

void Container::removeOverlays(const std::shared_ptr<Widget>& anchor)
{
    for (auto it = children.begin(); it != children.end();) {
        if (*it && (*it)->isOverlay() && (*it)->overlayAnchor() == anchor.get()) {
            (*it)->parent = nullptr;
            it = children.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- reading ----

void Container::readChildren(SuiReader& reader)
{
    for (std::unique_ptr<SuiReader> child = reader.readFirstChild(); child; child = reader.readNextChild()) {
        if (std::shared_ptr<Widget> existing = child->externalWidget()) {
            addChild(existing);
            continue;
        }
        std::shared_ptr<Widget> w = child->createWidget(this);
        if (!w)
            continue;
        addChild(w);
        reader.addTemplate(w);
    }
}

bool Container::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    if (reader.prefix.empty())
        readChildren(reader);
    reader.readEnum(layout, "layout", layoutModeEnum);
    reader.readSpaces(padding, "padding");
    reader.readBool(childrenTouch, "childrenTouch");
    bool sx = false;
    bool sy = false;
    bool hasX = reader.readBool(sx, "scrollX");
    bool hasY = reader.readBool(sy, "scrollY");
    if (hasX || hasY)
        setScrollable(sx, sy);
    // Last, so that the chain runs over children that already exist.
    bool withForm = false;
    if (reader.readBool(withForm, "form") && withForm)
        Form::initForm(this);
    return true;
}

bool Container::readTemplateProperties(SuiReader& reader, bool root)
{
    if (!root)
        Widget::readTemplateProperties(reader, false);
    ChildList list(children.begin(), children.end());
    for (const auto& c : list) {
        if (!c)
            continue;
        c->readTemplateProperties(reader, false);
        reader.setLast(c);
    }
    return true;
}

// ---- copying ----

void Container::copyStyleFrom(Widget* source)
{
    Widget::copyStyleFrom(source);
    auto* src = dynamic_cast<Container*>(source);
    if (!src)
        return;
    for (const auto& c : children) {
        if (!c || c->name.empty())
            continue;
        const std::shared_ptr<Widget>& match = src->findWidgetByName(c->name.c_str());
        if (match)
            c->copyStyleFrom(match.get());
    }
}

void Container::_copyTo(Widget* target) const
{
    auto* t = dynamic_cast<Container*>(target);
    if (!t || t == this)
        return;
    *t = *this;
    // The fresh clones belong to the target: without their parent link they could not reach
    // their screen or inherit its tool tip.
    for (auto& c : t->children)
        if (c)
            c->parent = t;
}

std::shared_ptr<Widget> Container::_clone() const
{
    return std::make_shared<Container>(*this);
}

std::shared_ptr<Widget> Container::clone()
{
    auto* p = dynamic_cast<Container*>(parent);
    if (p && p->children.map && !children.map) {
        children.map = p->children.map;
        std::shared_ptr<Widget> c = clone();
        children.map = nullptr;
        return c;
    }
    std::shared_ptr<Widget> c = Widget::clone();
    if (!c)
        return nullptr;
    auto* cc = static_cast<Container*>(c.get());
    cc->children.map = nullptr;
    for (auto& child : cc->children) {
        if (!child)
            continue;
        child->parent = cc;
        child->repointListeners(this, cc);
    }
    // The links of the copied items would name this container's children.
    if (getForm())
        Form::initForm(cc);
    return c;
}

void Container::setForm(Form* f) { form.ptr.reset(f); }

Container::OwnedForm::OwnedForm() = default;
Container::OwnedForm::~OwnedForm() = default;
Container::OwnedForm::OwnedForm(const OwnedForm&) {}

std::shared_ptr<Widget> Container::clone(WidgetsMap& map)
{
    children.map = &map;
    std::shared_ptr<Widget> c = clone();
    children.map = nullptr;
    return c;
}

void Container::reloadTexts()
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c)
            c->reloadTexts();
}

}  // namespace sui
