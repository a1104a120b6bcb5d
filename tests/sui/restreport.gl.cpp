// The rest report a test harness reads to know the screen is still: "busy" from the moment a
// window comes, is shown or goes, before the pass that draws it, however long that pass takes.
// A harness that saw the same "rest" line while a new window was still being made took the
// screen without it for still, and clicked into a window not there yet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// The report's folder, named to the engine before it starts.
struct ReportFolder {
    t3dtest::TempDir dir;
    ReportFolder() { setenv("T3D_REST_REPORT", dir.path().c_str(), 1); }
    ~ReportFolder() { unsetenv("T3D_REST_REPORT"); }
    std::string line() const { return t3dtest::TempDir::read(dir.path() + "/rest-" + std::to_string(getpid())); }
    bool resting() const { return line().rfind("rest ", 0) == 0; }
};

class sui_restreport : public ::testing::Test {
protected:
    ReportFolder report;
    EngineFixture fixture { t3dtest::fixture("sui/screen") };
};

TEST_F(sui_restreport, saysBusyAsSoonAsAWindowComesIsShownOrGoes)
{
    auto first = openScreen(320, 200);
    ASSERT_TRUE(runUntil(fixture, [&] { return report.resting(); })) << report.line();

    // Added, and shown with its first frame to come.
    auto second = std::make_shared<Screen>();
    second->setWindowWidth(200, Unit::Px);
    second->setWindowHeight(120, Unit::Px);
    second->open();
    engine().addScreen(second);
    EXPECT_EQ(report.line().substr(0, 5), "busy ") << "a window was added";
    ASSERT_TRUE(runUntil(fixture, [&] { return report.resting(); })) << report.line();
    second->show();
    EXPECT_EQ(report.line().substr(0, 5), "busy ") << "a window was shown";
    ASSERT_TRUE(runUntil(fixture, [&] { return report.resting(); })) << report.line();

    engine().removeScreen(second);
    EXPECT_EQ(report.line().substr(0, 5), "busy ") << "a window went";
    EXPECT_TRUE(runUntil(fixture, [&] { return report.resting(); })) << report.line();
}

}  // namespace
