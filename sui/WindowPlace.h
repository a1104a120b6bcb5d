#pragma once

namespace sui {

class Screen;

// Centres a screen's window over the window it belongs to: its parent screen's, else `owner`'s,
// kept inside that window's display. Over the first display when there is no such window shown.
void centreWindowOver(Screen& screen, const Screen* owner = nullptr);

}  // namespace sui
