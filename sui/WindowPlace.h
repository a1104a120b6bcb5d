#pragma once

namespace sui {

class Screen;

// Centres a screen's window over the window it belongs to: its parent screen's, else `owner`'s,
// kept inside that window's display. Over the first display when there is no such window shown.
void centreWindowOver(Screen& screen, const Screen* owner = nullptr);

// The application's main window when it is on show: the largest shown window of the engine that
// belongs to no other, `besides` aside; null while none shows (the start-up questions).
const Screen* shownMainWindowBesides(const Screen& besides);

}  // namespace sui
