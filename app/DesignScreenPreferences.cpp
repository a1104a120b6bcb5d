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

bool DesignScreen::applyPipOptOutChange(sui::MultiStateButton* button)
{
    settings.pip = button && button->getState() == 1 ? 1u : 2u;
    if (!settings.pipNotSaved())
        return false;
    settings.saveShared();
    // The usage-data service starts or stops only with the next run.
    if (!starting) {
        sui::engine().changeCurrentScreen(this);
        const Lang* lang = sui::Engine::language();
        const std::string text = lang ? lang->format("restartRequiredMessage", kTitle) : std::string("restartRequiredMessage");
        sui::engine().showMessageBox(32, text.c_str(), kTitle);
    }
    return true;
}

void DesignScreen::onPIPInfoHyperLinkAction(sui::EventTemplate<sui::Widget>&)
{
    const Lang* lang = sui::Engine::language();
    std::string code = lang ? lang->getLanguage() : std::string("en");
    // The language code comes from the translation file: only letters and "-" reach the query.
    std::string safe;
    for (char c : code)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')
            safe += c;
    futils::openURL(std::string(kUsageDataPage) + "?lang=" + safe + "&product=3D&version=" + kAppVersion);
}
