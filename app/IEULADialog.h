#pragma once

class DesignScreen;

// The licence-agreement window as the main screen reaches it. The window belongs to a folder
// after the shell; the main screen makes it by its registered class name "EULADialog" on first
// use, keeps it for the rest of the run and calls it through this.
class IEULADialog {
public:
    virtual ~IEULADialog() = default;

    // Opens the native window; the first call builds the content from the main screen's
    // templates. First start: "I agree" (which writes the agreement marker in the per-user data
    // folder and goes on with the first-start sequence) and "I do not agree" (which quits), with
    // no close button. Otherwise the help form: the text reloaded for the current language and
    // a single OK button. The caller adds the window to the UI engine afterwards.
    virtual void init(DesignScreen* screen, bool firstStart) = 0;
};
