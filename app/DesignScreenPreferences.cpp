// The main screen's side of the preferences window.
#include <SDL_log.h>

#include "app/DesignScreen.h"
#include "app/IPreferencesDialog.h"
#include "sui/Engine.h"

void DesignScreen::showPreferences(bool printersTab)
{
    // Both point at one window: preferencesDialog is the screen the engine shows, preferences its
    // interface, which stays null until findPrinterWindows has cast it.
    if (!preferencesDialog || !preferences) {
        SDL_Log("The preferences window is not available");
        return;
    }
    preferencesDialog->open();
    sui::engine().addScreen(preferencesDialog);
    preferences->show(false, printersTab);
}

void DesignScreen::showAddCustomPrinterDialog()
{
    // Opens the preferences with printersTab set.
    showPreferences(true);
}

