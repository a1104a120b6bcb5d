#include "app/LogOutput.h"

#include <SDL_log.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    // Every copy of the application holds a shared lock on the log while it runs. A copy that
    // can take it alone is the only one: it starts the log afresh. A second copy started beside
    // a running one adds its lines after the first copy's instead of emptying the file under
    // it; each line is one appended write, so the two copies' lines do not tear each other.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && ftruncate(fd, 0) != 0)
            SDL_Log("Cannot empty the log file %s; new lines follow the old", path.c_str());
        flock(fd, LOCK_SH | LOCK_NB);
        g_logFile = fdopen(fd, "a");
        if (!g_logFile)
            ::close(fd);
    }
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
