#pragma once

class DesignScreen;

// The software-update window as the main screen reaches it; its class lives in a folder after the
// shell. The window is opened in the usual way (its `open`, then the engine's `addScreen`) and
// then shown in one of two modes.
class IUpdateDialog {
public:
    virtual ~IUpdateDialog() = default;
    // Shows the window while its check runs. In start-up mode (true) every way out of the window
    // continues the first-start sequence with `DesignScreen::start`, and a check that finds nothing
    // new closes the window without a word; from the Help menu (false) the window is a child of the
    // main screen and always reports the outcome.
    virtual void show(bool startupMode) = 0;
};

// Opens the main screen's software-update window, which starts a check: in start-up mode leaving
// it continues the first-start sequence. False when the window's class is not built.
bool showUpdateDialog(DesignScreen& screen, bool startupMode);
