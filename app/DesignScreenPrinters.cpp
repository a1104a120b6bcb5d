/*
 * Finds the interfaces behind the screen's separately held windows and opens three of them for a
 * given printer key. findPrinterWindows has to run first: until its casts succeed, each opener
 * only logs and returns. The preferences pointer it sets is the one showPreferences tests.
 */
#include <SDL_log.h>

#include "app/DesignScreen.h"
#include "app/ICalibrationSlideShow.h"
#include "app/IChangeFilamentSlideShow.h"
#include "app/IManualPrinterControls.h"
#include "app/IPreferencesDialog.h"
#include "sui/Engine.h"

void DesignScreen::findPrinterWindows()
{
    // These are plain pointers into objects the shared pointers own, so replacing a window means
    // casting again. A missing window or a failed cast gives null.
    manualControls = dynamic_cast<IManualPrinterControls*>(manualPrinterControls.get());
    calibrationGuide = dynamic_cast<ICalibrationSlideShow*>(calibrationSlideShow.get());
    changeFilamentGuide = dynamic_cast<IChangeFilamentSlideShow*>(changeFilamentSlideShow.get());
    preferences = dynamic_cast<IPreferencesDialog*>(preferencesDialog.get());
}

void DesignScreen::showManualPrinterControls(std::string printerKey, sui::Screen* parentScreen)
{
    if (!manualControls) {
        SDL_Log("The manual printer controls are not available");
        return;
    }
    // The parent is set before the window shows, so it is the parent that is disabled while the
    // controls are open and raised again when they close.
    manualPrinterControls->setParentScreen(parentScreen ? parentScreen : this);
    // The flag is false when this screen stands in as the parent.
    manualControls->show(std::move(printerKey), parentScreen != nullptr);
    sui::engine().addScreen(manualPrinterControls);
}

void DesignScreen::startCalibrationSlideShow(std::string printerKey)
{
    if (!calibrationGuide) {
        SDL_Log("The bed-calibration guide is not available");
        return;
    }
    calibrationGuide->start(std::move(printerKey));
    sui::engine().addScreen(calibrationSlideShow);
}

void DesignScreen::startChangeFilamentSlideShow(std::string printerKey)
{
    if (!changeFilamentGuide) {
        SDL_Log("The filament-change guide is not available");
        return;
    }
    changeFilamentGuide->start(std::move(printerKey));
    // The guide has already started here; if it is no Screen, no window is added.
    if (auto window = std::dynamic_pointer_cast<sui::Screen>(changeFilamentSlideShow))
        sui::engine().addScreen(window);
}
