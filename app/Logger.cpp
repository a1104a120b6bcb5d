/*
 * Appends usage events as JSON text to a file and keeps the run's checkpoints in memory. init
 * comes first: it stores the settings pointer and the path that logEvent passes to
 * logSessionEvent, which drops events while either is unset. The settings object is not owned and
 * must outlive the logging.
 */
#include "app/Logger.h"

#include <SDL_log.h>

#include <cstdio>

#include "app/Y3DSettings.h"
#include "core/SerializableParam.h"
#include "core/filesystem.h"

namespace {

// The usage-data consent of the user who declined.
constexpr uint32_t kPipDeclined = 2;

}  // namespace

std::shared_ptr<Logger> Logger::getInstance()
{
    static std::shared_ptr<Logger> instance = std::make_shared<Logger>();
    return instance;
}

bool Logger::init(const std::string& sharedFolder, Y3DSettings* settings_, Cloud*)
{
    folder = sharedFolder;
    settings = settings_;
    if (folder.empty())
        return false;
    filesystem::path cache = filesystem::path(folder) / "pipc";
    // A failure here does not fail init; each later event then finds that its file cannot be
    // opened and is dropped.
    if (!cache.mkdirp())
        SDL_Log("Cannot create the usage-data folder %s", cache.str('/').c_str());
    eventsPath = (cache / "sevents.json").str('/');
    return true;
}

void Logger::checkpoint(const std::string& name)
{
    passed.push_back(name);
    SDL_Log("Checkpoint %s", name.c_str());
}

void Logger::logEvent(SerializableParam& event)
{
    logSessionEvent(eventsPath, event);
}

void Logger::logSessionEvent(const std::string& path, SerializableParam& event)
{
    // The consent is read on every call: the user may change it while the program runs.
    if (!settings || settings->pip == kPipDeclined || path.empty())
        return;
    // Held from the size check to the close, so two threads cannot both find the file empty and
    // both write "[".
    std::lock_guard<std::mutex> lock(eventsLock);
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        SDL_Log("Cannot update log cache");
        return;
    }
    std::fseek(file, 0, SEEK_END);
    StdStringBuffer text;
    text.text.reserve(4096);
    // The size picks the separator: a first event gives "[{...}", a second makes it
    // "[{...},{...}".
    text.text.push_back(std::ftell(file) > 0 ? ',' : '[');
    rapidjson::Writer<StdStringBuffer> writer(text);
    event.Serialize(writer);
    if (std::fwrite(text.text.data(), 1, text.text.size(), file) != text.text.size())
        SDL_Log("Cannot update log cache");
    std::fclose(file);
}
