#pragma once

// The messages SDL's log receives while a capture lives, from any thread, passed on to where they
// went before.
#include <SDL_log.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace t3dtest {

class LogCapture {
public:
    LogCapture()
    {
        SDL_LogGetOutputFunction(&previous, &previousData);
        SDL_LogSetOutputFunction(&LogCapture::receive, this);
    }
    ~LogCapture() { SDL_LogSetOutputFunction(previous, previousData); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex);
        return received;
    }
    // The lines that hold `part`.
    std::vector<std::string> linesWith(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines())
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
    // Every line, each ended by a line break.
    std::string text() const
    {
        std::string all;
        for (const std::string& line : lines())
            all += line + "\n";
        return all;
    }
    // Whether a line is exactly `line`, or holds `part`.
    bool has(const std::string& line) const
    {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    bool contains(const std::string& part) const { return !linesWith(part).empty(); }

private:
    static void receive(void* self, int category, SDL_LogPriority priority, const char* message)
    {
        auto* capture = static_cast<LogCapture*>(self);
        {
            std::lock_guard lock(capture->mutex);
            capture->received.emplace_back(message ? message : "");
        }
        if (capture->previous)
            capture->previous(capture->previousData, category, priority, message);
    }

    SDL_LogOutputFunction previous { nullptr };
    void* previousData { nullptr };
    mutable std::mutex mutex;
    std::vector<std::string> received;
};

}  // namespace t3dtest
