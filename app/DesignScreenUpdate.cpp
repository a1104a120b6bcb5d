#include <SDL_log.h>

#include "app/DesignScreen.h"
#include "app/IUpdateDialog.h"
#include "sui/Engine.h"

bool showUpdateDialog(DesignScreen& screen, bool startupMode)
{
    const std::shared_ptr<sui::Screen>& updateDialog = screen.updateDialog;
    auto* window = dynamic_cast<IUpdateDialog*>(updateDialog.get());
    if (!window) {
        SDL_Log("The software-update window is not available");
        return false;
    }
    // Opening starts the check; the window shows the checking message until it completes.
    updateDialog->open();
    sui::engine().addScreen(updateDialog);
    window->show(startupMode);
    return true;
}
