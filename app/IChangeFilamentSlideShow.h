#pragma once

#include <string>

// The filament-change guide as the main screen starts it; its class lives after the shell.
class IChangeFilamentSlideShow {
public:
    virtual ~IChangeFilamentSlideShow() = default;
    // Opens the guide for the printer on its task choice (or on the connect page).
    virtual void start(std::string printerKey) = 0;
};
