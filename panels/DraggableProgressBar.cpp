/*
 * Turns a pointer position into a progress value and notifies listeners only when that value
 * changes.
 */
#include "panels/DraggableProgressBar.h"

#include <algorithm>

#include "sui/Event.h"

DraggableProgressBar::~DraggableProgressBar() = default;

void DraggableProgressBar::updateValue(int x)
{
    if (size.x <= 0.0f)
        return;
    // With screenPos.x 100 and size.x 200, x = 150 gives 0.25; x = 400 gives 1.5, cut to
    // upperLimit.
    const float next = std::clamp((float(x) - screenPos.x) / size.x, 0.0f, upperLimit);
    if (next == getValue())
        return;
    setValue(next);
    sui::Event changed(sui::EventCode::Action);
    dispatch(changed, sui::Event::AtTarget);
}

std::shared_ptr<sui::Widget> DraggableProgressBar::_clone() const
{
    return std::make_shared<DraggableProgressBar>(*this);
}
