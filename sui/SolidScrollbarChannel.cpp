#include "sui/SolidScrollbarChannel.h"

#include "graphics/SR2D.h"
#include "sui/SuiReader.h"

namespace sui {

SolidScrollbarChannel::SolidScrollbarChannel()
{
    addListener(EventCode::Press, &SolidScrollbarChannel::listener, this);
    addListener(EventCode::Move, &SolidScrollbarChannel::listener, this);
    addListener(EventCode::Release, &SolidScrollbarChannel::listener, this);
}

SolidScrollbarChannel::~SolidScrollbarChannel() = default;

void SolidScrollbarChannel::listener(Event& event)
{
    if (auto* self = static_cast<SolidScrollbarChannel*>(event.data))
        self->onTouch(static_cast<TouchEvent&>(event));
}

bool SolidScrollbarChannel::IsVertical()
{
    auto* p = dynamic_cast<Container*>(parent);
    vertical = p && p->isVertical();
    return vertical;
}

void SolidScrollbarChannel::update()
{
    if (!target || !parent)
        return;
    IsVertical();
    const int a = axis();
    const float V = target->size[a];
    const float R = target->scrollMax[a] - target->scrollMin[a];
    const float L = size[a];
    float c = (R + V) > 0 ? V * L / (R + V) : L;
    float cross = size[1 - a];
    if (c < minCursorLength) {
        c = minCursorLength;
        if (L < minCursorLength)
            cross = 0.0f;  // no room even for the smallest cursor
    }
    if (vertical) {
        cursorHeight = c;
        cursorWidth = cross;
    } else {
        cursorWidth = c;
        cursorHeight = cross;
    }
    if (cross == 0.0f)
        cursorWidth = 0.0f;
}

float SolidScrollbarChannel::cursorPosition() const
{
    const int a = axis();
    const float range = target ? target->scrollMax[a] - target->scrollMin[a] : 0.0f;
    const float free = size[a] - cursorLength();
    // A target that cannot scroll, or a cursor as long as the track, leaves the cursor at the start.
    if (range <= 0.0f || free <= 0.0f)
        return pos[a];
    return pos[a] + (target->scrollMax[a] - target->scroll[a]) * free / range;
}

void SolidScrollbarChannel::draw()
{
    if (!target || !target->isDrawn() || target->size.x <= 0 || target->size.y <= 0 || cursorWidth <= 0)
        return;
    IsVertical();
    const int a = axis();
    CIwFVec2 offset(screenPos.x - pos.x, screenPos.y - pos.y);
    CIwFVec2 p = pos;
    p[a] = cursorPosition();
    cursorX = p.x;
    cursorY = p.y;
    SR2D::SetColour(color, drawAlpha);
    SR2D::FillRect(CIwFVec2(p.x + offset.x, p.y + offset.y), CIwFVec2(cursorWidth, cursorHeight));
}

void SolidScrollbarChannel::setTargetScroll(float v)
{
    if (vertical)
        target->setScrollY(v);
    else
        target->setScrollX(v);
}

void SolidScrollbarChannel::onTouch(TouchEvent& event)
{
    if (!target || cursorWidth <= 0 || !(event.buttons & 1))
        return;
    const int a = axis();
    const float p = a == 0 ? static_cast<float>(event.x) : static_cast<float>(event.y);
    if (event.type == EventCode::Press) {
        IsVertical();
        const int ax = axis();
        if (target->scrollMax[ax] == target->scrollMin[ax])
            return;
        // Pointer coordinates are window pixels; the cursor's place is in layout terms.
        const float start = cursorPosition() + (screenPos[ax] - pos[ax]);
        const float pp = ax == 0 ? static_cast<float>(event.x) : static_cast<float>(event.y);
        const float V = target->size[ax];
        if (pp < start) {
            setTargetScroll(target->scroll[ax] + V);
        } else if (pp > start + cursorLength()) {
            setTargetScroll(target->scroll[ax] - V);
        } else {
            target->dragScrolling = true;
            event.hookPointer();
            dragStartPointer = pp;
            dragStartScroll = target->scroll[ax];
        }
    } else if (event.type == EventCode::Move && event.isHookedBy(this)) {
        const float range = target->scrollMax[a] - target->scrollMin[a];
        const float free = size[a] - cursorLength();
        if (free <= 0.0f)
            return;
        setTargetScroll(dragStartScroll - range * (p - dragStartPointer) / free);
    } else if (event.type == EventCode::Release) {
        target->dragScrolling = false;
    }
}

bool SolidScrollbarChannel::readProperties(SuiReader& reader)
{
    bool ok = Widget::readProperties(reader);
    reader.readAndResolveLenght(minCursorLength, "minCursorLength");
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "target", nullptr))
        target = std::dynamic_pointer_cast<Container>(t);
    return ok;
}

void SolidScrollbarChannel::_copyTo(Widget* target_) const
{
    if (auto* t = dynamic_cast<SolidScrollbarChannel*>(target_)) {
        Widget::_copyTo(t);
        // Everything but the listeners, which the copy already holds for itself.
        t->target = target;
        t->vertical = vertical;
        t->cursorWidth = cursorWidth;
        t->cursorHeight = cursorHeight;
        t->cursorX = cursorX;
        t->cursorY = cursorY;
        t->minCursorLength = minCursorLength;
        t->dragStartPointer = dragStartPointer;
        t->dragStartScroll = dragStartScroll;
    }
}

std::shared_ptr<Widget> SolidScrollbarChannel::_clone() const { return std::make_shared<SolidScrollbarChannel>(*this); }

}  // namespace sui
