#pragma once

// Replays the action files the application's UI action recorder writes (started with
// "-D autotest": Documents/Y3D_Autotest/Y3DActions-<time>.txt) against a run of the application on
// an X server. A click line ("<widget>, <x>, <y>") becomes a real pointer click at the recorded
// global coordinates; a model-list line ("(<n>) Object found (...)") is what the run must record
// in answer. When the replayed run records too, every step waits until the run's own file holds
// the same line at the same place, so a click that lands on another widget, or a model list that
// comes out different, stops the replay with a clear message instead of drifting on.
//
// The recorder writes releases inside the 3D view at the view's centre, so a drag of a model
// cannot be replayed from the file: tests script those with raw coordinates between steps.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "tests/support/Xvfb.h"

namespace t3dtest {

// One line of an action file.
struct RecordedAction {
    enum Kind { Click, ModelList };
    Kind kind { Click };
    std::string line;    // as written, without its line end
    std::string widget;  // a click's widget identification
    int x { 0 }, y { 0 };
};

// The lines of an action file, in order; a line of neither form is skipped.
inline std::vector<RecordedAction> parseActions(const std::string& text)
{
    std::vector<RecordedAction> actions;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        RecordedAction action;
        action.line = line;
        if (line.size() > 3 && line[0] == '(' && line.find(") Object found (") != std::string::npos) {
            action.kind = RecordedAction::ModelList;
            actions.push_back(action);
            continue;
        }
        // "<widget>, <x>, <y>": the two numbers are the last two fields, so a widget name that
        // holds a comma still reads.
        const size_t second = line.rfind(", ");
        const size_t first = second == std::string::npos || second == 0 ? std::string::npos : line.rfind(", ", second - 1);
        if (first == std::string::npos || first == 0)
            continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const std::string xText = line.substr(first + 2, second - first - 2);
        const std::string yText = line.substr(second + 2);
        const long x = std::strtol(xText.c_str(), &endX, 10);
        const long y = std::strtol(yText.c_str(), &endY, 10);
        if (xText.empty() || yText.empty() || *endX || *endY)
            continue;
        action.kind = RecordedAction::Click;
        action.widget = line.substr(0, first);
        action.x = static_cast<int>(x);
        action.y = static_cast<int>(y);
        actions.push_back(action);
    }
    return actions;
}

// The newest action file in a recorder folder (the names sort by their start time), or empty.
inline std::string newestActionFile(const std::string& folder)
{
    std::string newest;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind("Y3DActions-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                newest = std::max(newest, name);
        }
        closedir(dir);
    }
    return newest.empty() ? newest : folder + "/" + newest;
}

// Plays recorded actions into a running application, one step at a time.
// The clicks a run started with "-D autotest" has recorded so far, in its newest action file:
// which widget each whole click landed on. A click on a page's title names the title's text key,
// so a test reads which page a window shows from the application's own record, not from pixels.
class RecordedClicks {
public:
    explicit RecordedClicks(std::string folder_) : folder(std::move(folder_)) {}

    std::vector<std::string> widgets() const
    {
        std::vector<std::string> names;
        const std::string file = newestActionFile(folder);
        if (file.empty())
            return names;
        for (const RecordedAction& action : parseActions(TempDir::read(file)))
            if (action.kind == RecordedAction::Click)
                names.push_back(action.widget);
        return names;
    }
    // Runs the gesture, then waits until the recorder has written a click more: the widget it
    // landed on, empty when none was recorded in the budget (the click hit nothing it names).
    std::string widgetOf(const std::function<void()>& gesture, int budgetMs = 15000) const
    {
        const size_t before = widgets().size();
        gesture();
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);;) {
            const std::vector<std::string> now = widgets();
            if (now.size() > before)
                return now.back();
            if (std::chrono::steady_clock::now() >= until)
                return std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    std::string folder;
};

class ActionReplayer {
public:
    // The 3D view's widget name in the action files.
    static constexpr const char* kViewWidget = "canvas";

    // actions: what to replay. liveFolder: the recorder folder of the replayed run ("" when that
    // run does not record; the replay then only clicks). stepBudgetMs: how long the run may take
    // to record one step. settle: waits until what a step opened is laid out and drawn, before
    // the next click (a still screen, say); without one a short pause stands in for it.
    ActionReplayer(std::vector<RecordedAction> actions_, std::string liveFolder_, int stepBudgetMs_ = 20000,
                   std::function<void()> settle_ = {})
        : actions(std::move(actions_)), liveFolder(std::move(liveFolder_)), stepBudgetMs(stepBudgetMs_),
          settle(std::move(settle_))
    {
    }

    bool done() const { return next >= actions.size(); }
    size_t position() const { return next; }
    const std::string& failure() const { return error; }
    // The next action is a gesture on the 3D view, which the test scripts with raw coordinates.
    bool atViewGesture() const
    {
        return !done() && actions[next].kind == RecordedAction::Click && actions[next].widget == kViewWidget;
    }

    // Clicks the next recorded click and checks that the run recorded it, with the model-list
    // lines that followed it in the recording; false (failure() says why) when it did not.
    bool step()
    {
        if (done() || atViewGesture()) {
            error = done() ? "nothing left to replay" : "the next step is a gesture on the 3D view";
            return false;
        }
        const RecordedAction& action = actions[next];
        if (action.kind == RecordedAction::Click)
            click(action.x, action.y);
        return takeAnswer();
    }
    // Plays until the next step is a gesture on the 3D view, or to the end.
    bool playToViewGesture()
    {
        while (!done() && !atViewGesture())
            if (!step())
                return false;
        return true;
    }
    bool playAll()
    {
        while (!done())
            if (!step())
                return false;
        return true;
    }
    // After the test scripted the gesture that comes next: the run must have recorded it as the
    // recording has it.
    bool takeScriptedGesture()
    {
        if (!atViewGesture()) {
            error = "the next step is not a gesture on the 3D view";
            return false;
        }
        return takeAnswer();
    }

    // The run's own lines so far.
    std::vector<RecordedAction> liveActions() const
    {
        const std::string file = newestActionFile(liveFolder);
        return file.empty() ? std::vector<RecordedAction> {} : parseActions(TempDir::read(file));
    }

private:
    static void click(int x, int y)
    {
        // The pointer arrives first and rests, as a hand's would: the UI sees it enter the widget.
        xdisplay::movePointer(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        xdisplay::pointerButton(1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xdisplay::pointerButton(1, false);
    }

    // Takes the action at `next` and the model-list lines after it, each once the run has
    // recorded the same line at the same place.
    bool takeAnswer()
    {
        do {
            if (!liveFolder.empty() && !expectLive(actions[next]))
                return false;
            ++next;
            ++livePosition;
        } while (!done() && actions[next].kind == RecordedAction::ModelList);
        // A settled UI for the next click: what this one opened gets laid out and drawn.
        if (settle)
            settle();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
    }

    bool expectLive(const RecordedAction& wanted)
    {
        std::vector<RecordedAction> live;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepBudgetMs);
        while ((live = liveActions()).size() <= livePosition) {
            if (std::chrono::steady_clock::now() >= until) {
                error = "step " + std::to_string(next) + " \"" + wanted.line + "\": the run recorded nothing for it";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (live[livePosition].line != wanted.line) {
            error = "step " + std::to_string(next) + ": the recording has \"" + wanted.line + "\", the run recorded \""
                + live[livePosition].line + "\"";
            return false;
        }
        return true;
    }

    std::vector<RecordedAction> actions;
    std::string liveFolder;
    int stepBudgetMs;
    std::function<void()> settle;
    size_t next { 0 };
    size_t livePosition { 0 };
    std::string error;
};

}  // namespace t3dtest
