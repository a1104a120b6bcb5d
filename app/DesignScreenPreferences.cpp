// The main screen's side of the preferences window and of the usage-data choice it offers.
#include <SDL_log.h>

#include "app/AppVersion.h"
#include "app/DesignScreen.h"
#include "app/IPreferencesDialog.h"
#include "app/Y3DSettings.h"
#include "core/futils.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"

namespace {

constexpr const char* kUsageDataPage = "https://www.tarnivelle3d.example/usage-data";

}  // namespace

void DesignScreen::showPreferences(bool printersTab)
{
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
    showPreferences(true);
}

