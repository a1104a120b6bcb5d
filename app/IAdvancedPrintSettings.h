#pragma once

#include <string>

class PrintProfileManager;

// What the shell asks of the print-settings window, which comes in a later folder: the
// application's profile store, which the window owns for the whole run, and taking in the
// slicer settings that an imported scene file carries.
class IAdvancedPrintSettings {
public:
    virtual ~IAdvancedPrintSettings() = default;
    virtual PrintProfileManager& profileStore() = 0;
    // Makes the text a user profile of that name when it is a profile (store, the window's
    // drop-down, then the print panel's), and keeps the text as a ".ini" file.
    virtual void importPrintProfile(const std::string& name, const std::string& text) = 0;
};
