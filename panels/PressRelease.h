#pragma once

#include "sui/Engine.h"
#include "sui/Event.h"

namespace panels {

// True when a pointer release ends a press that began on the widget receiving it: a release
// dragged in from elsewhere, or the end of a press that left the widget, does not count as a
// click.
inline bool completesPress(const sui::Event& release)
{
    if (!sui::Engine::running())
        return false;
    const sui::Widget* pressed = sui::engine().pressedWidget.get();
    return pressed && pressed == release.source;
}

}  // namespace panels
