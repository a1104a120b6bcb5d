/*
 * Scrolls a target container with two arrow buttons and connects a channel part to the same
 * target. Reading the properties settles the target, sizing collapses the bar while the target has
 * nothing to scroll, and the first update with a target looks for the parts among the children. A
 * press on an arrow scrolls one step at once and starts a timer, which draw checks to repeat the
 * step while the button stays pressed.
 */
#include "sui/SolidScrollbar.h"

#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/SolidScrollbarChannel.h"
#include "sui/SuiReader.h"

namespace sui {

SolidScrollbar::~SolidScrollbar() = default;

void SolidScrollbar::listener(Event& event)
{
    if (auto* self = static_cast<SolidScrollbar*>(event.data))
        self->onTouch(static_cast<TouchEvent&>(event));
}

bool SolidScrollbar::targetCanScroll() const
{
    if (!target)
        return false;
    const int a = vertical ? 1 : 0;
    // Equal limits mean there is no distance to scroll on this axis.
    return target->scrollMin[a] != target->scrollMax[a];
}

void SolidScrollbar::updateVisibility() { visibility = targetCanScroll() ? savedVisibility : Collapsed; }

bool SolidScrollbar::calculateSize(int flags)
{
    vertical = isVertical();
    // Saved before updateVisibility can collapse the bar, and not while it is undrawn; otherwise
    // Collapsed would be kept as the state to return to.
    if (isDrawn())
        savedVisibility = visibility;
    updateVisibility();
    return Container::calculateSize(flags);
}

// Images before the channel are taken in order as start and end button. The search stops at the
// channel, so for start, channel, end the second loop supplies the end button, and for channel,
// end the start button stays null.
void SolidScrollbar::findParts()
{
    int images = 0;
    for (auto& c : children) {
        if (channel)
            break;
        if (!c)
            continue;
        if (auto* ch = dynamic_cast<SolidScrollbarChannel*>(c.get())) {
            channel = ch;
            channel->target = target;
        } else if (dynamic_cast<Image*>(c.get())) {
            (images++ == 0 ? startButton : endButton) = c.get();
        }
    }
    // The end arrow follows the channel in the children list.
    if (channel && !endButton) {
        bool after = false;
        for (auto& c : children) {
            if (c.get() == channel)
                after = true;
            else if (after && c && dynamic_cast<Image*>(c.get())) {
                endButton = c.get();
                break;
            }
        }
    }
    for (Widget* b : { startButton, endButton })
        if (b)
            b->addListener(EventCode::Press, &SolidScrollbar::listener, this);
}

void SolidScrollbar::update()
{
    Container::update();
    if (!target)
        return;
    updateVisibility();
    // The parent has to lay out again when the bar appears or collapses. Storing the state first
    // limits this to one request per change.
    if (parent && visibility != lastVisibility) {
        lastVisibility = visibility;
        if (auto* p = dynamic_cast<Container*>(parent))
            p->invalidateBranch();
    }
    if (!channel)
        findParts();
}

// Moving towards the end makes the scroll smaller. The callers take a true result as the sign to
// stop repeating, which is also the answer without a target.
bool SolidScrollbar::stepScroll(bool towardsEnd)
{
    if (!target)
        return true;
    const float delta = towardsEnd ? -step : step;
    if (vertical) {
        target->scroll.y += delta;
        return target->checkScrollYLimits();
    }
    target->scroll.x += delta;
    return target->checkScrollXLimits();
}

void SolidScrollbar::draw()
{
    Container::draw();
    if (nextRepeatTime == 0)
        return;
    const uint32_t now = static_cast<uint32_t>(Engine::clock().now());
    if (now < nextRepeatTime)
        return;
    if (pressedButton && engine().pressedWidget.get() == pressedButton) {
        // Counted from this draw, so a late frame does not cause several steps to catch up. A
        // press at 1000 repeats from 1500, and a draw at 1520 sets the next for 1620.
        nextRepeatTime = now + 100;
        if (stepScroll(pressedButton == endButton))
            nextRepeatTime = 0;
    } else {
        nextRepeatTime = 0;
    }
}

void SolidScrollbar::onTouch(TouchEvent& event)
{
    if (event.type != EventCode::Press || !(event.buttons & 1))
        return;
    event.hookPointer();
    pressedButton = event.source;
    if (!stepScroll(pressedButton == endButton))
        nextRepeatTime = static_cast<uint32_t>(Engine::clock().now()) + 500;
}

bool SolidScrollbar::readProperties(SuiReader& reader)
{
    bool ok = Container::readProperties(reader);
    bool dash = false;
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "target", &dash) && !dash)
        target = std::dynamic_pointer_cast<Container>(t);
    if (dash)
        targetIsLast = true;
    reader.readAndResolveLenght(step, "step");
    return ok;
}

bool SolidScrollbar::readTemplateProperties(SuiReader& reader, bool root)
{
    // The reader's last widget is fetched before the container reads on. If it is not a Container,
    // the target becomes null.
    if (targetIsLast)
        target = std::dynamic_pointer_cast<Container>(reader.getLast());
    return Container::readTemplateProperties(reader, root);
}

void SolidScrollbar::_copyTo(Widget* target_) const
{
    if (auto* t = dynamic_cast<SolidScrollbar*>(target_)) {
        Container::_copyTo(t);
        t->targetIsLast = targetIsLast;
        t->target = target;
        t->step = step;
        t->nextRepeatTime = nextRepeatTime;
        // Parts found by this scrollbar are children of this one, not of the copy: the copy
        // looks for its own on its first update.
        t->startButton = t->endButton = t->pressedButton = nullptr;
        t->channel = nullptr;
        t->vertical = vertical;
        t->lastVisibility = lastVisibility;
        t->savedVisibility = savedVisibility;
    }
}

// The copy constructor also copies the raw part pointers. They are cleared because update looks
// for parts while channel is null, and the copy has to find its own.
std::shared_ptr<Widget> SolidScrollbar::_clone() const
{
    auto c = std::make_shared<SolidScrollbar>(*this);
    c->startButton = c->endButton = c->pressedButton = nullptr;
    c->channel = nullptr;
    return c;
}

}  // namespace sui
