#pragma once

#include <string>

// The bed-calibration guide as the main screen starts it; its class lives after the shell.
class ICalibrationSlideShow {
public:
    virtual ~ICalibrationSlideShow() = default;
    // Opens the guide for the printer: the start page for an agent printer, else the page
    // that asks the user to connect one.
    virtual void start(std::string printerKey) = 0;
};
