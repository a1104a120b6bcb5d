/*
 * Makes a picture clickable and usable from the keyboard by passing its events to the shared
 * buttonkeys functions. Touch listeners are added on construction, while key and focus listeners
 * wait until the button joins a form. The default flag must be read before that moment, because it
 * is looked at only then.
 */
#include "sui/ImageButton.h"

#include <SDL.h>

#include "sui/ButtonKeys.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/SuiReader.h"

namespace sui {

ImageButton::ImageButton()
{
    addListener(EventCode::Press, &ImageButton::onTouch, this);
    addListener(EventCode::Release, &ImageButton::onTouch, this);
}

bool ImageButton::readProperties(SuiReader& reader)
{
    Image::readProperties(reader);
    reader.readBool(isDefault, "default");
    return true;
}

void ImageButton::onTouch(Event& event) { buttonkeys::onTouch(event); }

void ImageButton::onAddedToForm(Form* form)
{
    addListener(EventCode::KeyDown, &ImageButton::onKeyDown, this);
    addListener(EventCode::FocusGained, &ImageButton::onFocusIn, this);
    addListener(EventCode::FocusLost, &ImageButton::onFocusOut, this);
    // This listener gets no data pointer, as its handler passes on the event alone.
    addListener(EventCode::LeaveBranch, &ImageButton::onTouchLeave, nullptr);
    // The form is given the pointer the parent container holds for this child, so a button without
    // such a parent cannot become the default.
    if (isDefault && form && parent)
        if (auto* p = dynamic_cast<Container*>(parent))
            form->defaultItem = p->getChildPtr(this);
}

// The data is the pointer given to addListener, so it is cast back to that same type.
void ImageButton::onKeyDown(Event& event) { buttonkeys::onKeyDown(static_cast<ImageButton*>(event.data), event); }

void ImageButton::onFocusIn(Event& event) { buttonkeys::onFocusIn(static_cast<ImageButton*>(event.data)); }

void ImageButton::onFocusOut(Event& event) { buttonkeys::onFocusOut(static_cast<ImageButton*>(event.data)); }

void ImageButton::onTouchLeave(Event& event) { buttonkeys::onTouchLeave(event); }

void ImageButton::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<ImageButton*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> ImageButton::_clone() const { return std::make_shared<ImageButton>(*this); }

}  // namespace sui
