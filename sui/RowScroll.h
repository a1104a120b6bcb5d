#pragma once

#include <cstdint>

namespace sui {

class Container;

// The scroll buttons beside a row wider than its space (the scene tabs, the print beds): a press
// brings the next item the row cuts or hides on the button's side wholly into view at once, so a
// click moves the row by a whole item whether or not a frame comes before its release; held, the
// button brings the next one after kRowScrollHoldMs and then one every kRowScrollRepeatMs.
inline constexpr uint64_t kRowScrollHoldMs = 400;
inline constexpr uint64_t kRowScrollRepeatMs = 150;

// Scrolls the row along x so that the nearest child its visible part cuts or hides towards its
// start (or its end) lies wholly in view at that side, or, when every child is whole on that
// side, to the row's limit there. Children that take no place in the row (collapsed, or laid
// over it) do not count. False when the row did not move.
bool scrollRowToNextChild(Container& row, bool towardsStart);

}  // namespace sui
