/*
 * Turns a pointer position along a groove into a number and draws a handle at the matching place.
 * The update pass picks the direction, fits the handle image and attaches the touch listeners, so
 * a slider without a usable image takes no touches. A press or a hooked move computes the value,
 * snaps it and sends an Action if it changed. Values set from code are stored unchecked until
 * fixValue brings them into range.
 */
#include "sui/Slider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/SR2D.h"
#include "sui/Engine.h"
#include "sui/SuiReader.h"
#include "sui/Texture.h"

namespace sui {

Slider::~Slider() = default;

void Slider::listener(Event& event)
{
    if (auto* self = static_cast<Slider*>(event.data))
        self->onTouch(static_cast<TouchEvent&>(event));
}

float Slider::getValue() const { return integer ? std::round(value) : value; }

// Rounds to the nearest step counted from minValue; a step takes precedence over integer. With
// minimum 0 and step 5, 7 leaves 2 and becomes 5, while 8 leaves 3 and becomes 10. With a maximum
// of 13, 13 would go to 15 and is held at 13.
void Slider::snap()
{
    if (step != 0.0f) {
        const float r = std::fmod(value - minValue, step);
        value = value - r + (r >= step / 2 ? step : 0.0f);
        // A range that is not a whole number of steps would otherwise snap past its maximum.
        value = std::min(value, maxValue);
    } else if (integer) {
        value = std::round(value);
    }
}

void Slider::fixValue()
{
    // The bounds are sorted because std::clamp requires the lower one first.
    value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    snap();
}

void Slider::update()
{
    // The height is a divisor below, so an image without one ends the update here.
    if (!handle || handle->getHeight() == 0)
        return;
    addListener(EventCode::Press, &Slider::listener, this);
    addListener(EventCode::Move, &Slider::listener, this);
    addListener(EventCode::Release, &Slider::listener, this);
    vertical = size.y > size.x;
    const float iw = static_cast<float>(handle->getWidth());
    const float ih = static_cast<float>(handle->getHeight());
    // The handle fills the slider across and keeps the proportions of its image. In a slider 20
    // wide, a 40 by 20 image gives a handle 20 wide and 10 high. If that is longer than the
    // slider, the length is capped and the other side shrinks with it.
    if (vertical) {
        handleWidth = size.x;
        handleHeight = iw > 0 ? size.x * ih / iw : 0.0f;
        if (handleHeight > size.y) {
            handleHeight = size.y;
            handleWidth = size.y * iw / ih;
        }
    } else {
        handleHeight = size.y;
        handleWidth = size.y * iw / ih;
        if (handleWidth > size.x) {
            handleWidth = size.x;
            handleHeight = iw > 0 ? size.x * ih / iw : 0.0f;
        }
    }
}

void Slider::draw()
{
    if (!handle)
        return;
    const float x = screenPos.x, y = screenPos.y, w = size.x, h = size.y;
    const float g = grooveThicknessPercent;
    const float range = maxValue - minValue;
    // An empty range puts the handle at the start instead of dividing by zero.
    const float t = range != 0.0f ? (value - minValue) / range : 0.0f;
    if (g != 0.0f) {
        SR2D::SetColour(grooveColor, drawAlpha);
        if (vertical)
            SR2D::FillRect(CIwFVec2(x + (1 - g) * w / 2, y), CIwFVec2(g * w, h));
        else
            SR2D::FillRect(CIwFVec2(x, y + (1 - g) * h / 2), CIwFVec2(w, g * h));
    }
    SR2D::SetColour(color, drawAlpha);
    if (vertical)
        handle->draw(x + (w - handleWidth) / 2, y + t * h - handleHeight / 2, handleWidth, handleHeight, true, nullptr);
    else
        handle->draw(x + t * w - handleWidth / 2, y + (h - handleHeight) / 2, handleWidth, handleHeight, true, nullptr);
}

void Slider::onTouch(TouchEvent& event)
{
    if (!(event.buttons & 1))
        return;
    // The hook ties later moves to this slider; a move hooked elsewhere is ignored below.
    if (event.type == EventCode::Press)
        event.hookPointer();
    if (event.type == EventCode::Press || (event.type == EventCode::Move && event.isHookedBy(this))) {
        const float p = vertical ? static_cast<float>(event.y) : static_cast<float>(event.x);
        const float o = vertical ? screenPos.y : screenPos.x;
        const float L = vertical ? size.y : size.x;
        const float handleLength = vertical ? handleHeight : handleWidth;
        if (L <= handleLength)
            return;
        const float before = value;
        // For a slider 200 long at 100 with a range of 0 to 10, a pointer at 150 gives 50 / 200 *
        // 10 = 2.5, which snap turns into 3 when integer is set without a step.
        value = std::clamp(minValue + (p - o) / L * (maxValue - minValue), std::min(minValue, maxValue),
            std::max(minValue, maxValue));
        snap();
        // Compared after snapping, so movement within one step sends nothing.
        if (value != before) {
            Event action(EventCode::Action);
            action.source = this;
            dispatch(action, Event::AtTarget);
        }
    } else if (event.type == EventCode::Release && integer) {
        value = std::round(value);
    }
}

bool Slider::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    std::string path;
    if (reader.readString(path, "handleFile"))
        handle = Engine::image(path);
    if (reader.readFloat(grooveThicknessPercent, "grooveThicknessPercent"))
        grooveThicknessPercent = std::clamp(grooveThicknessPercent, 0.0f, 1.0f);
    reader.readColor(grooveColor, "grooveColor", "grooveAlpha");
    reader.readFloat(value, "value");
    reader.readFloat(minValue, "minValue");
    reader.readFloat(maxValue, "maxValue");
    reader.readBool(integer, "integer");
    reader.readFloat(step, "step");
    return true;
}

// Value, range and handle image stay out of the style, so a restyle does not move the slider.
void Slider::copyStyleFrom(Widget* source)
{
    Widget::copyStyleFrom(source);
    if (auto* s = dynamic_cast<Slider*>(source))
        grooveColor = s->grooveColor;
}

void Slider::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<Slider*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> Slider::_clone() const { return std::make_shared<Slider>(*this); }

void Slider::addToSignature(PictureSignature& signature) const
{
    Widget::addToSignature(signature);
    signature.add(value);
    signature.add(minValue);
    signature.add(maxValue);
}

}  // namespace sui
