#pragma once

#include <deque>
#include <string>
#include <vector>

#include "sui/platform/NfdDialogs.h"

namespace sui::nfd {

// Answers file dialogs from a queue instead of opening them: a modal dialog would hang a test or
// an automated run. Answers are "ok:<path>[\n<path>...]", "ok@<format>:<path>" (a save dialog
// whose format pop-up was set to that index first), "cancel" and "error[:<text>]". An empty queue
// answers "cancel". The environment variable T3D_SCRIPTED_DIALOGS=1 scripts a whole process, whose
// answers come from the file T3D_SCRIPTED_DIALOG_ANSWERS names (one a line, paths split by tabs).
class NfdScript {
public:
    static void setScripted(bool on);
    static bool isScripted();
    static void pushAnswer(const std::string& answer);
    // The requests answered from the script since the last call.
    static std::vector<DialogRequest> takeRequests();
    static void reset();

    static DialogAnswer answer(const DialogRequest& request);

private:
    static void loadAnswersFile();

    static bool scripted;
    static std::deque<std::string> answers;
    static std::vector<DialogRequest> requests;
};

// Scripted dialogs for the lifetime of the object; restores the previous mode and empties the queue.
class ScopedNfdScript {
public:
    ScopedNfdScript();
    ~ScopedNfdScript();
    ScopedNfdScript(const ScopedNfdScript&) = delete;
    ScopedNfdScript& operator=(const ScopedNfdScript&) = delete;

private:
    bool wasScripted { false };
};

}  // namespace sui::nfd
