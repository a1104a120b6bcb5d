#include <fstream>
#include <string>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "sui/Engine.h"

bool DesignScreen::developerMarkerUnlocks(const std::string& path, const std::string& unlockKey)
{
    std::ifstream marker(path);
    if (!marker || unlockKey.empty())
        return false;
    std::string line;
    std::getline(marker, line);
    // The key may be followed by anything; a shorter line never matches.
    return line.starts_with(unlockKey);
}

void DesignScreen::showDeveloperWindow()
{
    // Neither the marker's line nor the key is logged: the key is what keeps the window hidden.
    if (!developerWindow || !developerMarkerUnlocks(dataFolder + "/ViewDeveloperWindow.txt", settings.developerUnlockKey))
        return;
    developerWindow->open();
    sui::engine().addScreen(developerWindow);
    developerWindow->show();
    developerMode = true;
    SDL_Log("Developer window opened");
}
