#pragma once
// A test of a printer card's guide on the built application against the stand-in printer agent,
// with a window manager and without one: the application started with its click recorder and
// switched to print mode, and the waits on the application's polls of the agent.
#include <string>

#include "tests/support/ActionReplay.h"
#include "tests/support/WindowManager.h"

namespace t3dtest {

class PrinterGuideTest : public WithAndWithoutManager {
protected:
    // The agent runs its jobs this much faster than a printer: a held job stays at its start for
    // the test's look at the guide, a released one ends at once.
    static constexpr const char* kHold = R"({"speed":0.02})";
    static constexpr const char* kRelease = R"({"speed":1000})";

    std::string recorderFolder() const { return session->documentsFolder() + "/Y3D_Autotest"; }

    // The application started with its click recorder, in print mode with no model, once its
    // printer manager has asked the stand-in agent for its printers twice.
    bool startInPrintMode()
    {
        // From the main window's top-left corner: the mode bar's Print.
        constexpr int kPrintMode[] = { 131, 52 };
        AppSession& app = *session;
        app.seedFirstStartAnswers();
        if (!app.start({ "-D", "autotest" }, false) || !app.waitForLog("Main window shown", 90000))
            return false;
        app.waitForStillScreen();
        // The mode bar's Print, clicked until the recorder says the button took it: a click
        // while the window still starts up is not seen.
        const bool printMode = waitUntil(
            [&] { return clicks.widgetOf([&] { app.clickIn(AppSession::kTitle, kPrintMode[0], kPrintMode[1]); }, 2000) == "printButton"; },
            60000, 200);
        // The card comes with the printer manager's next poll after the switch.
        return printMode && applicationPolled(2) && app.waitForStillScreen();
    }
    // Waits until the application has asked the agent for its printers `polls` more times: it
    // has seen what the agent reports now, and had as many turns to act on it.
    bool applicationPolled(int polls)
    {
        const int seen = session->agentRequestCount("kovoprops");
        return waitUntil([&] { return session->agentRequestCount("kovoprops") >= seen + polls; }, 60000, 50);
    }

    RecordedClicks clicks { "" };
};

} // namespace t3dtest
