/*
 * Cycles a container through the frames of its "image" child. The current frame index is the only
 * state kept, so a release handler, setState and getState all go through getImage, which looks the
 * child up and caches it. Without that array, clicks and setState do nothing and getState gives 0.
 */
#include "sui/MultiStateButton.h"

#include "sui/Engine.h"
#include "sui/ImageArray.h"

namespace sui {

MultiStateButton::MultiStateButton()
{
    childrenTouch = false;
    addListener(EventCode::Release, &MultiStateButton::listener, this);
}

MultiStateButton::~MultiStateButton() = default;

void MultiStateButton::listener(Event& event)
{
    if (auto* self = static_cast<MultiStateButton*>(event.data))
        self->onTouchReleased(static_cast<TouchEvent&>(event));
}

ImageArray* MultiStateButton::getImage()
{
    if (!image)
        image = dynamic_cast<ImageArray*>(findWidgetByName("image").get());
    return image;
}

void MultiStateButton::setState(unsigned s)
{
    if (ImageArray* a = getImage())
        a->setCurrentIndex(s);
}

unsigned MultiStateButton::getState()
{
    ImageArray* a = getImage();
    return a ? a->getCurrentIndex() : 0;
}

void MultiStateButton::onTouchReleased(TouchEvent& event)
{
    ImageArray* a = getImage();
    if (!a)
        return;
    Widget* pressed = engine().pressedWidget.get();
    // A drag that began on another widget and ends here must not advance the state.
    if (!pressed || event.source != pressed || !(event.buttons & 1))
        return;
    // An array without frames has no state to advance to.
    if (a->getCount() == 0)
        return;
    // With 3 frames, index 2 goes to (2 + 1) % 3 = 0. The index changes before the action, so a
    // handler calling getState reads the new state.
    a->setCurrentIndex((a->getCurrentIndex() + 1) % a->getCount());
    Event action(EventCode::Action);
    action.source = this;
    dispatch(action, Event::AtTarget);
}

void MultiStateButton::update()
{
    image = dynamic_cast<ImageArray*>(findWidgetByName("image").get());
    Container::update();
}

void MultiStateButton::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<MultiStateButton*>(target); t && t != this) {
        Container::_copyTo(t);
        t->image = nullptr;  // the copy's own array is found by name
    }
}

std::shared_ptr<Widget> MultiStateButton::_clone() const
{
    auto c = std::make_shared<MultiStateButton>(*this);
    // The copy constructor brought over a pointer to the original's child.
    c->image = nullptr;
    return c;
}

}  // namespace sui
