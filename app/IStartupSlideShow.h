#pragma once

// The start-up slide show as the main screen reaches it: the introduction pages that open by
// themselves at a user's first start, from the Help menu, and, as the mouse-controls help, on
// their last page alone. The window belongs to a folder after the shell; the main UI file
// declares it as "startupSlideShow". After each opening the caller adds the window to the UI
// engine (`sui::Engine::addScreen`).
class IStartupSlideShow {
public:
    virtual ~IStartupSlideShow() = default;

    // Opens the show on its first page unless the per-user marker "ViewStartupSlideShow.txt"
    // exists, and creates the marker; true when the show was opened.
    virtual bool startFirstTime() = 0;
    // Opens the show on its first page (false), or on its last page with a single "ok" that
    // closes it (true).
    virtual void start(bool lastPageOnly) = 0;
};
