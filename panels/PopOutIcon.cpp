/*
 * Toggles a shared widget as the engine's pop-up and anchors it at one edge of the icon.
 * readProperties() takes the widget and the side from the UI description. A press reaches the
 * static onTouch(), which asks popOutShown(), so the widget's parent is the open or closed state
 * and no flag is kept here.
 */
#include "panels/PopOutIcon.h"

#include "sui/Engine.h"
#include "sui/Overlay.h"
#include "sui/SuiReader.h"

PopOutIcon::PopOutIcon()
{
    addListener(sui::EventCode::Press, &PopOutIcon::onTouch, this);
}

PopOutIcon::~PopOutIcon() = default;

bool PopOutIcon::readProperties(sui::SuiReader& reader)
{
    sui::Image::readProperties(reader);
    std::shared_ptr<sui::Widget> widget;
    if (reader.readRefWidget(widget, "popOutWidget", nullptr))
        popOutWidget = widget;
    reader.readString(popOutDirection, "popOutDirection");
    return true;
}

void PopOutIcon::update()
{
    // A pop-out that is not an overlay has no anchor to set and is left where it is.
    auto* overlay = dynamic_cast<sui::Overlay*>(popOutWidget.get());
    if (!overlay)
        return;
    // With the icon at x 200 and 40 wide, "Right" anchors at 240; "Left" with an overlay 120 wide
    // anchors at 80. Any other text leaves the anchor on the icon's own position.
    CIwFVec2 at = screenPos;
    if (popOutDirection == "Right")
        at.x += size.x;
    else if (popOutDirection == "Down")
        at.y += size.y;
    else if (popOutDirection == "Left")
        at.x -= overlay->size.x;
    else if (popOutDirection == "Up")
        at.y -= overlay->size.y;
    overlay->anchorPoint = at;
    overlay->update();
}

void PopOutIcon::onTouch(sui::Event& event)
{
    auto* self = static_cast<PopOutIcon*>(event.data);
    // An icon without a pop-out has nothing to toggle.
    if (!self || !self->popOutWidget)
        return;
    if (self->popOutShown()) {
        self->hidePopOutWidget();
        event.level = 102;
        return;
    }
    self->showPopOutWidget();
    if (event.level <= 100)
        event.level = 101;
}

void PopOutIcon::showPopOutWidget()
{
    if (!popOutWidget || !sui::Engine::running())
        return;
    // Anchors the overlay at the icon's current position before it appears.
    update();
    sui::engine().showPopup(popOutWidget);
}

void PopOutIcon::hidePopOutWidget()
{
    if (sui::Engine::running())
        sui::engine().hidePopup();
}

void PopOutIcon::_copyTo(sui::Widget* target) const
{
    if (auto* t = dynamic_cast<PopOutIcon*>(target); t && t != this) {
        sui::Image::_copyTo(t);
        // The copy refers to the same pop-out widget, not to a clone.
        t->popOutWidget = popOutWidget;
        t->popOutDirection = popOutDirection;
    }
}

std::shared_ptr<sui::Widget> PopOutIcon::_clone() const
{
    return std::make_shared<PopOutIcon>(*this);
}
