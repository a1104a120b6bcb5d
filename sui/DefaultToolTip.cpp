#include "sui/DefaultToolTip.h"

DefaultToolTip::DefaultToolTip()
{
    const CIwColour black { 0, 0, 0, 255 };
    color = black;
    borderColor = black;
    borderColors = { black, black, black, black };
    backgroundColor = CIwColour { 0xF1, 0xF2, 0xF7, 255 };
    widthUnit = heightUnit = sui::Unit::Content;
    visibility = sui::Overlapping;
    padding.top = padding.bottom = 1;
    padding.left = padding.right = 4;
}

DefaultToolTip::~DefaultToolTip() = default;

void DefaultToolTip::update()
{
    TextButton::update();
    if (!parent)
        return;
    const sui::Widget& p = *parent;
    // Right edge one pixel inside the screen (or flush left when wider than it).
    if (size.x > p.size.x) {
        pos.x = p.pos.x;
    } else {
        const float overflow = (pos.x - p.pos.x) + size.x - p.size.x + 1;
        if (overflow > 0)
            pos.x -= overflow;
    }
    // Reaching the bottom edge puts the tip above the pointer instead of below it.
    if ((pos.y - p.pos.y) + size.y - p.size.y + 1 > 0)
        pos.y -= size.y + 48;
}

std::shared_ptr<sui::Widget> DefaultToolTip::_clone() const { return std::make_shared<DefaultToolTip>(*this); }
