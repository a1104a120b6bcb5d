#include "app/PrintPanelsManager.h"

std::shared_ptr<PrintPanelsManager> PrintPanelsManager::getInstance()
{
    static std::shared_ptr<PrintPanelsManager> instance = std::make_shared<PrintPanelsManager>();
    return instance;
}
