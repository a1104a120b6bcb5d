#pragma once

#include <memory>
#include <string>
#include <vector>

class Y3DSettings;
class Cloud;

// The usage-data logger of a run: session checkpoints that tell the next start whether this
// run ended normally. Sending needs the user's consent and the maker's service, neither of
// which a run has yet, so checkpoints are kept for the run and nothing is sent.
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

    const std::vector<std::string>& checkpoints() const { return passed; }

private:
    std::string folder;
    std::vector<std::string> passed;
};
