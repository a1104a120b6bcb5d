#include "app/PrintPanelsManager.h"

#include <SDL_log.h>

#include "app/DesignScreen.h"
#include "app/MainScreenPart.h"

std::shared_ptr<PrintPanelsManager> PrintPanelsManager::instance;

std::shared_ptr<PrintPanelsManager> PrintPanelsManager::getInstance()
{
    if (!instance)
        instance = std::make_shared<PrintPanelsManager>();
    return instance;
}

void PrintPanelsManager::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    std::shared_ptr<sui::Widget> panel = screen->widgets["multiPrintPanel"];
    multiPrintPanel = panel.get();
    printerInfoList = dynamic_cast<sui::Container*>(screen->widgets["printerInfoList"].get());
    // A UI file without the panel (or with another class under its name) leaves no active
    // panel, which every caller already treats as "no print panel".
    auto* printPanel = dynamic_cast<PrintPanel*>(multiPrintPanel);
    if (!printPanel) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The main UI file has no print panel \"multiPrintPanel\"");
        return;
    }
    screen->addWidgetToMainScreen(panel);
    if (auto* part = dynamic_cast<MainScreenPart*>(multiPrintPanel))
        part->init(screen);
    activePrintPanel = printPanel;
}
