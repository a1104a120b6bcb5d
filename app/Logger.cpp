#include "app/Logger.h"

#include <SDL_log.h>

std::shared_ptr<Logger> Logger::getInstance()
{
    static std::shared_ptr<Logger> instance = std::make_shared<Logger>();
    return instance;
}

bool Logger::init(const std::string& sharedFolder, Y3DSettings*, Cloud*)
{
    folder = sharedFolder;
    return !folder.empty();
}

void Logger::checkpoint(const std::string& name)
{
    passed.push_back(name);
    SDL_Log("Checkpoint %s", name.c_str());
}
