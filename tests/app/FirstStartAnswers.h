#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Y3DSettings.h"

namespace apptest {

// What an earlier run leaves when the user answered the start-up questions: consent given and
// stored, the licence agreed, updates just checked and the slide show seen. The main screen's
// start then shows the main window at once.
inline void answerFirstStart(Y3DSettings& settings, const std::string& dataFolder)
{
    settings.pip = 1;
    settings.savedPip = 1;
    settings.lastVersionCheck = static_cast<uint64_t>(std::time(nullptr));
    std::filesystem::create_directories(dataFolder);
    for (const char* marker : { "/ViewEULA.txt", "/ViewStartupSlideShow.txt" })
        std::ofstream(dataFolder + marker);
}

}  // namespace apptest
