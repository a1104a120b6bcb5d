#pragma once

#include <string>

// What the main screen and the print panel ask of the manual printer controls window, whose
// class lives in a folder after the shell.
class IManualPrinterControls {
public:
    virtual ~IManualPrinterControls() = default;
    // Opens the window for the printer when it is an agent printer; overParent shows its back
    // button, which returns to the window it was opened from.
    virtual void show(std::string printerKey, bool overParent) = 0;
    // Refreshes the connection state and temperature shown while the window is open.
    virtual void updatePrinterTemp() = 0;
};
