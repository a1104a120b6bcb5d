#pragma once

#include <memory>

class DesignScreen;

// What the main screen asks of the print panel shown in print mode.
class PrintPanel {
public:
    virtual ~PrintPanel() = default;
    // The brim width of the panel's chosen profile.
    virtual float getBrimWidth() = 0;
};

// Keeps the print panel of the main window. The print panel is not built yet, so there is no
// active panel and every caller takes the "no print panel" branch.
class PrintPanelsManager {
public:
    static std::shared_ptr<PrintPanelsManager> getInstance();

    void init(DesignScreen* screen) { designScreen = screen; }
    PrintPanel* getActivePrintPanel() const { return activePanel; }

private:
    DesignScreen* designScreen { nullptr };
    PrintPanel* activePanel { nullptr };
};
