#pragma once

#include <string>

// What the main screen asks of the preferences window, whose class lives in a folder after the
// shell: showing it on one of its tabs, and keeping its grid-size field and snapping box in step
// when the unit or the snapping changes elsewhere.
class IPreferencesDialog {
public:
    virtual ~IPreferencesDialog() = default;
    // Shows the opened window on the printers tab (true) or the general tab.
    virtual void show(bool unused, bool printersTab) = 0;
    // Shows the grid size in this unit ("inch" or millimetres for anything else).
    virtual void SetUnits(std::string unit) = 0;
    // Stores the snapping, applies it to the grid and shows it; the caller saves the settings.
    virtual void enableSnap(bool on) = 0;
};
