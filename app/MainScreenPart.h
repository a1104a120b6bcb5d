#pragma once

class DesignScreen;

// A panel, dialog or window of a folder after the shell (workspace panels, printer panels, the
// settings editor, the cloud browser) that the main screen initialises with itself. The shell
// cannot name those classes, so it reaches each one through this interface: a widget of the main
// UI file, or a window the main screen creates by its registered class name, is initialised when
// it implements it. An operation the shell calls on one such class beyond `init` goes into a small
// interface of its own beside this one, named after the class with an "I" in front.
class MainScreenPart {
public:
    virtual ~MainScreenPart() = default;
    virtual void init(DesignScreen* screen) = 0;
};
