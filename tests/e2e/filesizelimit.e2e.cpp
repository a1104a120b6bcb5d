// The application started under a file-size limit (a shell's "ulimit -f"), as a full disk stands
// for it, with a design too big for the limit: its autosave and its save each fail cleanly
// instead of ending the run. The run goes on, the user is told once that the automatic copies
// fail and that the save did not happen (naming the limit as well as a full disk), no temporary
// file stays behind, and once there is room again the same design saves whole. The screens are
// saved as test-output/e2e/filesizelimit_*.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"

namespace {

using t3dtest::AppSession;

// A box of 6 x 64 x 64 x 2 = 49,152 triangles: its scene file is several megabytes, far past the
// limit, while the application's log and settings stay well within it.
constexpr unsigned kLimitDivisions = 64;
constexpr size_t kLimitTriangles = 12u * kLimitDivisions * kLimitDivisions;
constexpr rlim_t kLimitBytes = 512 * 1024;
constexpr int kLimitAutosavePeriodMs = 1500;

// The names of a folder that a writer's temporary or a scene file would have.
std::vector<std::string> limitLeftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : t3dtest::TempDir::names(folder))
        if (name.find(".tmp-") != std::string::npos || name.find(".y3d") != std::string::npos)
            found.push_back(name);
    return found;
}

std::string limitJoined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// The triangles of every mesh a scene file holds.
size_t limitTrianglesIn(const std::string& path)
{
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string profile;
    Y3Dfile reader;
    reader.Y3Dimport(path, &pool, group, profile, 0);
    if (!reader.errors.empty())
        return 0;
    size_t count = 0;
    for (const auto& mesh : pool.meshList)
        count += mesh.indices.size() / 3;
    return count;
}

TEST(e2e_filesizelimit, savesPastAFileSizeLimitFailCleanlyAndTheRunGoesOn)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    app.seedFirstStartAnswers();
    app.setEnv("T3D_AUTOSAVE_PERIOD_MS", std::to_string(kLimitAutosavePeriodMs));
    const std::string model = t3dtest::writeFineBoxStl(app.scratch().file("fine.stl"), 40, 40, 40, kLimitDivisions);
    ASSERT_FALSE(model.empty());
    const std::string target = app.scratch().path() + "/kept.y3d";
    app.answerDialogs({ "ok:" + target, "ok:" + target });
    app.limitFileSize(kLimitBytes);
    ASSERT_TRUE(app.start({ model })) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 120000, 100))
        << "the model is not on the screen\n" << app.logText();

    // The autosave of the model fails past the limit: the run goes on and says so, once.
    const std::string autosaves = app.userFolder() + "/autosaves";
    ASSERT_TRUE(app.waitForLogPrefix("Autosave of \"" + autosaves, 120000))
        << "the run ended or wrote no autosave\n" << app.logText();
    ASSERT_TRUE(app.waitForLog("The user is told that the autosaves fail", 30000)) << app.logText();
    EXPECT_NE(app.logText().find("failed (File too large)"), std::string::npos) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("filesizelimit_autosave_failed").empty());
    EXPECT_TRUE(app.running());
    EXPECT_EQ(limitLeftovers(autosaves), std::vector<std::string>()) << limitJoined(limitLeftovers(autosaves));

    // Saving the design to a file fails as on a full disk: said, and nothing left beside the target.
    app.key("ctrl+s");
    ASSERT_TRUE(app.waitForLogPrefix("Alert (", 120000)) << "the run ended or said nothing\n" << app.logText();
    t3dtest::LogWatch& log = app.logWatch();
    const std::string alert = log.line(log.indexOfPrefix("Alert ("));
    EXPECT_NE(alert.find("The file could not be saved"), std::string::npos) << alert;
    // In the words the automatic copies' card uses: a full disk, or a file-size limit like this one.
    EXPECT_NE(alert.find("the disk is full or a file-size limit was reached"), std::string::npos) << alert;
    EXPECT_TRUE(app.running());
    EXPECT_EQ(limitLeftovers(app.scratch().path()), std::vector<std::string>()) << limitJoined(limitLeftovers(app.scratch().path()));

    // Room again: the same design saves whole, and the automatic copies are written again.
    ASSERT_TRUE(app.liftFileSizeLimit());
    app.key("ctrl+s");
    ASSERT_TRUE(t3dtest::waitUntil([&] { return limitTrianglesIn(target) == kLimitTriangles; }, 120000, 200))
        << "the design was not saved whole\n" << app.logText();
    EXPECT_EQ(log.count("The user is told that the autosaves fail"), 1) << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
