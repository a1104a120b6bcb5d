#pragma once

// Roads walked with a window manager (openbox) on an end-to-end test's private X server and
// without one.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/AppSession.h"

namespace t3dtest {

// Starts a window manager when `wanted`; false when it was wanted and did not come up.
inline bool startWindowManager(AppSession& app, bool wanted, std::unique_ptr<WindowManager>& manager)
{
    if (!wanted)
        return true;
    app.makeCurrent();
    manager = std::make_unique<WindowManager>();
    return manager->waitUntilRunning();
}

// An end-to-end road walked twice: with a window manager (the parameter true) and without one.
// Each run has a private X server and, when wanted, openbox on it; a run without the tools is
// skipped (failed under T3D_REQUIRE_TOOLS).
class WithAndWithoutManager : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!AppSession::toolsPresent() || (GetParam() && (!haveProgram("openbox") || !haveProgram("xprop"))))
            T3D_SKIP_WITHOUT_TOOL("Xvfb, xdotool, openbox or xprop missing");
        session = std::make_unique<AppSession>("e2e");
        ASSERT_TRUE(session->displayReady()) << "Xvfb did not start";
        ASSERT_TRUE(startWindowManager(*session, GetParam(), manager)) << "openbox did not start: " << manager->problem();
    }
    // The ending of screenshot names, so that the two runs keep both pictures.
    std::string suffix() const { return GetParam() ? "_openbox" : "_bare"; }

    std::unique_ptr<AppSession> session;
    // Declared after the session: it ends first, while its X server is still there.
    std::unique_ptr<WindowManager> manager;
};

// The window behind a dialog is dimmed: its light menu bar turns grey.
inline bool mainWindowDimmed(AppSession& app)
{
    const WindowBox w = app.mainWindow();
    if (w.w <= 0)
        return false;
    const ScreenImage shot = ScreenImage::grab();
    return shot.count(w.x + 300, w.y + 2, w.x + 500, w.y + 20, [](const auto& p) { return p[0] + p[1] + p[2] > 650; }) < 200;
}

}  // namespace t3dtest
