#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Y3DSettings;
class Cloud;
class SerializableParam;

// The usage-data logger of a run: session checkpoints that tell the next start whether this
// run ended normally, and usage events appended to the session events file. Sending needs the
// user's consent and the maker's service, neither of which a run has yet, so checkpoints are
// kept for the run and nothing is sent.
class Logger {
public:
    static std::shared_ptr<Logger> getInstance();

    // Sets up the logger on the shared data folder; false when it cannot be used.
    bool init(const std::string& sharedFolder, Y3DSettings* settings, Cloud* cloud);
    void send() {}
    // Stops and joins the sender (there is none while nothing is sent).
    void stopSending() {}
    void checkpoint(const std::string& name);
    // The checkpoint of a normal end.
    void quit() { checkpoint("normalExit"); }

    // Appends the event's JSON to the session events file, unless the user declined the
    // usage-data programme or the logger has no settings yet. Best effort: a file that cannot
    // be written loses the event and is only logged.
    void logEvent(SerializableParam& event);
    void logSessionEvent(const std::string& path, SerializableParam& event);
    // The session events file: "[" and the events separated by ",", never closed.
    const std::string& eventsFilePath() const { return eventsPath; }

    const std::vector<std::string>& checkpoints() const { return passed; }

private:
    std::string folder;
    std::string eventsPath;
    Y3DSettings* settings { nullptr };
    std::mutex eventsLock;
    std::vector<std::string> passed;
};
