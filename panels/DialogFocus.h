#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/CIwColour.h"

namespace sui {
class Widget;
}

namespace panels {

// The keyboard focus among the controls of a dialog window, as desktop dialogs have it: Tab and
// Shift+Tab move it round the controls the user can reach (drawn, taking the pointer), Space
// presses the focused one as a click would, and a ring drawn round it shows where it is. Return
// and Escape stay with the dialog's own default and cancelling answers.
class DialogFocus {
public:
    // The controls in Tab order; the focus starts on `initial` (one of them) or else the first.
    void setControls(std::vector<std::weak_ptr<sui::Widget>> controls, const sui::Widget* initial);
    // The focused control, or null when none can take the focus.
    sui::Widget* focused() const;
    // Tab, Shift+Tab and Space; true when the key was used.
    bool handleKey(int key, uint16_t modifiers);
    // The ring round the focused control, in window coordinates, in the colour for the face the
    // control stands on (its nearest ancestor with a background).
    void drawRing() const;
    // A blue that stands out 4.5:1 or more from the face: dark on a light face, light on a dark one.
    static CIwColour ringColourOn(CIwColour face);

    static constexpr float kRingWidth = 2.0f;
    static constexpr float kRingGap = 2.0f;

private:
    bool reachable(const sui::Widget* control) const;
    void move(int step);

    std::vector<std::weak_ptr<sui::Widget>> controls;
    std::weak_ptr<sui::Widget> current;
};

}  // namespace panels
