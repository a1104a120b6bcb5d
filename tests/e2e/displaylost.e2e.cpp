// The X server goes away under a running application (a remote session that drops, a display
// server that crashes): the run ends inside Xlib, never back in its loop, and its printer agent is
// still told to end, as after a quit. Left running, the agent would hold its port with nobody to
// ask it anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;

TEST(e2e_displaylost, theAgentIsToldToEndWhenTheDisplayGoesAway)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    // Only the application ends the stand-in agent here, never its own idle timer.
    app.setEnv("T3D_AGENT_IDLE_EXIT", "3600");
    ASSERT_TRUE(app.start()) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return app.agentListening(); }, 30000, 100)) << "the agent never listened";
    EXPECT_FALSE(app.screenshot("displaylost_before").empty());

    app.endDisplay();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !app.running(); }, 30000, 100)) << "the application outlived its display";
    EXPECT_NE(app.logText().find("The connection to the display was lost"), std::string::npos) << app.logText();
    const auto requests = app.agentRequests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), R"({"command":"quitwhendone"})"), requests.end())
        << "the agent was not told to end";
    EXPECT_TRUE(t3dtest::waitUntil([&] { return !app.agentListening(); }, 30000, 100)) << "the agent still runs";
}

}  // namespace
