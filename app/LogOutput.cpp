#include "app/LogOutput.h"

#include <SDL_log.h>

#include <cstdio>

namespace {

FILE* g_logFile = nullptr;
SDL_LogOutputFunction g_previousOutput = nullptr;
void* g_previousData = nullptr;

void LogOutputFunction(void*, int, SDL_LogPriority, const char* message)
{
    if (!g_logFile)
        return;
    std::fprintf(g_logFile, "%s\n", message);
    std::fflush(g_logFile);
}

}  // namespace

namespace logoutput {

bool redirectToFile(const std::string& folder)
{
    if (g_logFile)
        return true;
    std::string path = folder.empty() ? std::string("log.txt") : folder + "/log.txt";
    g_logFile = std::fopen(path.c_str(), "w");
    if (!g_logFile) {
        SDL_Log("Cannot open the log file %s; the log stays on the console", path.c_str());
        return false;
    }
    SDL_LogGetOutputFunction(&g_previousOutput, &g_previousData);
    SDL_LogSetOutputFunction(LogOutputFunction, nullptr);
    return true;
}

void restore()
{
    if (!g_logFile)
        return;
    SDL_LogSetOutputFunction(g_previousOutput, g_previousData);
    std::fclose(g_logFile);
    g_logFile = nullptr;
}

}  // namespace logoutput
