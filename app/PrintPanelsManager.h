#pragma once

#include <memory>
#include <string>

#include "sui/Container.h"

class DesignScreen;

// The print panel shown in print mode, as the rest of the application reaches it: the profile
// drop-down, the estimates and the switch between the 3D view and the G-code preview. The print
// panels of the printer-panel folder implement it; nothing outside them holds a panel directly.
class PrintPanel : public sui::Container {
public:
    // The brim width of the panel's chosen profile.
    virtual float getBrimWidth() = 0;
    // Appends a profile to the drop-down: `name` is the item's name, `text` its label.
    virtual void addNewPrintProfile(const char* name, const char* text) = 0;
    // Removes the profile; the user-profiles header goes when no user profile is left.
    virtual void removePrintProfile(const char* name) = 0;
    // Selects the profile; with `notify` the current print job is sliced again with it.
    virtual void selectPrintProfile(const char* name, bool notify) = 0;
    // Shows the G-code preview in place of the 3D view, the whole tool path, paused.
    virtual void viewGCODEPreview() = 0;
    // Shows the 3D view when there is no print job, else the G-code preview.
    virtual void determineMode() = 0;
    // Shows the estimates of the chosen bed's job, or none when no bed is chosen.
    virtual void showChosenBedEstimates() = 0;
    virtual void showPreviewButton() = 0;
    // The name of the profile chosen in the drop-down.
    virtual std::string getSelectedPrintProfileName() = 0;
    // Shows the bed of the printer manager's selected printer and chooses the profile last
    // used with it, when the panel does not show them yet: a printer chosen in an earlier run,
    // or one the printer agent has just reported.
    virtual void followSelectedPrinter() {}
};

// The process-wide holder of the print panel: callers ask it for the active panel and treat a
// null answer as "no print panel" (before init, or when the main UI file has none).
class PrintPanelsManager {
public:
    static std::shared_ptr<PrintPanelsManager> getInstance();

    // Once, after the main screen has loaded its UI file: finds "multiPrintPanel" and
    // "printerInfoList", puts the panel into the main screen's main container, initialises it
    // and makes it the active panel.
    void init(DesignScreen* screen);
    PrintPanel* getActivePrintPanel() const { return activePrintPanel; }

    static std::shared_ptr<PrintPanelsManager> instance;

    // Not owned: the widgets belong to the main screen's widget tree.
    sui::Container* printerInfoList { nullptr };
    DesignScreen* designScreen { nullptr };
    PrintPanel* activePrintPanel { nullptr };
    sui::Widget* multiPrintPanel { nullptr };
};
