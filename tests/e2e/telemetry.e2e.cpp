// A person's session on the built application against the loopback stand-in of the cloud
// services: the usage-data question at the first start (the box ticked, or left as it is), a cube
// added, moved and the move taken back, the scene sliced and its G-code previewed in print mode,
// quit; then the next start. With consent, that start sends the record of the session that ended
// (its checkpoint and its print-panel event) and its own launch record; without, nothing is
// recorded and nothing reaches the stand-in.
#include <gtest/gtest.h>

#include <dirent.h>

#include <ctime>
#include <map>

#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// The usage-data tick box, from the question window's left and bottom edges: the message above
// it takes as many lines as its text needs, the box and the buttons below it stay put.
constexpr e2etest::WindowPlace kUsageDataTickFromBottom { 36, 123 };

// The start-up question has no title: the window shown that is not the whole screen.
WindowBox telemetryQuestionWindow(const AppSession& app)
{
    for (const auto& [name, box] : app.visibleWindows())
        if (name.empty() && box.w > 0 && box.w < 1024)
            return box;
    return {};
}

// The middle of the accent-filled default button in the window's bottom quarter; x -1 when none.
e2etest::WindowPlace telemetryDefaultButton(const WindowBox& box)
{
    const ScreenImage shot = ScreenImage::grab();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = box.y + box.h * 3 / 4; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const auto p = shot.at(x, y);
            if (p[2] > 170 && p[0] < 60 && p[1] > 80 && p[1] < 140) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n < 200)
        return { -1, -1 };
    return { static_cast<int>(sx / n), static_cast<int>(sy / n) };
}

// One record the stand-in received: its method and string parameters.
struct Received {
    std::string method;
    std::map<std::string, std::string> parameters;
};

std::vector<Received> receivedRecords(const cloudtest::Standin& standin)
{
    std::vector<Received> out;
    const std::string text = t3dtest::TempDir::read(standin.stateFolder() + "/usage-records.log");
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        rapidjson::Document line;
        line.Parse(text.substr(start, end - start).c_str());
        if (!line.IsObject() || !line.HasMember("parameters"))
            continue;
        Received record;
        record.method = line["method"].GetString();
        for (auto m = line["parameters"].MemberBegin(); m != line["parameters"].MemberEnd(); ++m)
            if (m->value.IsString())
                record.parameters[m->name.GetString()] = m->value.GetString();
        out.push_back(std::move(record));
    }
    return out;
}

// The record files left in the usage-data cache: the names that begin with a digit.
std::vector<std::string> recordFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

size_t usageRequests(const cloudtest::Standin& standin)
{
    size_t n = 0;
    for (const std::string& line : standin.requests())
        n += line.find("\"method\": \"log_software_") != std::string::npos ? 1 : 0;
    return n;
}

struct TelemetryRound {
    bool consent;
    const char* name;
};

class E2eTelemetry : public ::testing::TestWithParam<TelemetryRound> {};

TEST_P(E2eTelemetry, aSessionIsReportedAtTheNextStartOnlyWithConsent)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    const TelemetryRound round = GetParam();
    const std::string shot = std::string("telemetry_") + round.name;
    cloudtest::Standin standin;
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    // The licence and the slides were seen before; the usage-data question was never answered.
    app.seedFirstStartAnswers();
    t3dtest::writeTextFile(app.sharedFolder() + "/settings.json",
                           "{\"lastVersionCheck\":" + std::to_string(std::time(nullptr)) + ",\"updateCheckInterval\":0}");
    app.answerDialogs({ "ok:" + app.scratch().path() + "/session.y3d" });
    ASSERT_TRUE(app.start({}, false));

    // The question comes with the box unticked; the person ticks it or not and carries on.
    WindowBox question;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return (question = telemetryQuestionWindow(app)).w > 0; }, 90000, 100))
        << "the usage-data question did not show\n" << app.logText();
    app.waitForStillScreen();
    const std::string cache = app.sharedFolder() + "/pipc";
    EXPECT_FALSE(t3dtest::fileExists(cache + "/sstate.json")) << "the session was recorded before the answer";
    if (round.consent) {
        app.click(question.x + kUsageDataTickFromBottom.x, question.y + question.h - kUsageDataTickFromBottom.y);
        app.waitForStillScreen();
    }
    EXPECT_FALSE(app.screenshot(shot + "_question").empty());
    e2etest::WindowPlace carryOn { -1, -1 };
    ASSERT_TRUE(t3dtest::waitUntil([&] { return (carryOn = telemetryDefaultButton(question)).x >= 0; }, 20000, 100));
    app.click(carryOn.x, carryOn.y);
    ASSERT_TRUE(app.waitForLog("Main window shown")) << app.logText();
    ASSERT_TRUE(app.waitForDrawnWindow());
    app.waitForStillScreen();

    // A cube from the shapes pop-out, dragged to the right, and the drag taken back.
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    const e2etest::BlueSpot cube = e2etest::modelsOnScreen(app);
    const int cubeX = static_cast<int>(cube.grabX), cubeY = static_cast<int>(cube.grabY);
    app.click(cubeX, cubeY);
    app.drag(cubeX, cubeY, cubeX + 65, cubeY, 10);
    EXPECT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).x > cube.x + 20; }, 20000, 100))
        << "the cube was not dragged";
    app.waitForStillScreen();
    app.key("ctrl+z");
    EXPECT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).x < cube.x + 10; }, 20000, 100))
        << "the drag was not undone";
    app.waitForStillScreen();

    // Print mode: the bed is sliced and its G-code shown in the preview, which the print panel
    // notes as a usage event.
    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Closing slicing bar ...", 180000)) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("Finished GCode file", 60000)) << app.logText();
    if (round.consent) {
        EXPECT_TRUE(t3dtest::waitUntil(
            [&] { return t3dtest::TempDir::read(cache + "/sevents.json").find("{\"gcode_size\":") != std::string::npos; },
            30000, 100))
            << "the preview's event was not noted";
    }
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(shot + "_preview").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
    const std::vector<Received> firstRun = receivedRecords(standin);

    // The next start.
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot(shot + "_next_start").empty());
    if (!round.consent) {
        EXPECT_EQ(app.quit(), 0) << app.logText();
        EXPECT_TRUE(recordFiles(cache).empty());
        EXPECT_EQ(usageRequests(standin), 0u) << "usage data reached the stand-in without consent";
        EXPECT_TRUE(receivedRecords(standin).empty());
        EXPECT_FALSE(t3dtest::fileExists(cache + "/sstate.json"));
        EXPECT_FALSE(t3dtest::fileExists(cache + "/sevents.json"));
        return;
    }
    // The first run sent its own launch record once the box was ticked (a run cut short would
    // leave it for the next start); the next start sends the end of the first run and its own
    // launch.
    EXPECT_LE(firstRun.size(), 1u);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return receivedRecords(standin).size() >= 3; }, 60000, 100))
        << receivedRecords(standin).size() << " records reached the stand-in\n" << app.logText();
    EXPECT_EQ(app.quit(), 0) << app.logText();
    const std::vector<Received> records = receivedRecords(standin);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(usageRequests(standin), 3u);
    for (const std::string& line : standin.requests())
        EXPECT_NE(line.find("\"signature_ok\": true"), std::string::npos) << line;
    // Two launches and the end of the first session. Records go oldest first by their names,
    // which tell only the second: a restart within the second of the quit may send the new
    // launch before the old session's end.
    std::vector<Received> launches;
    std::vector<Received> exits;
    for (const Received& r : records)
        (r.parameters.at("key") == "session.launch" ? launches : exits).push_back(r);
    ASSERT_EQ(launches.size(), 2u);
    ASSERT_EQ(exits.size(), 1u);
    const Received& launch1 = launches[0];
    const Received& launch2 = launches[1];
    const Received& exit1 = exits[0];
    EXPECT_EQ(exit1.parameters.at("key"), "session.exit");
    for (const Received& r : records) {
        EXPECT_EQ(r.method, "log_software_data");
        EXPECT_EQ(r.parameters.at("software_type"), "3D");
        EXPECT_EQ(r.parameters.at("software_user_id"), launch1.parameters.at("software_user_id"));
        EXPECT_EQ(r.parameters.at("client_os_info").rfind("Linux ", 0), 0u) << r.parameters.at("client_os_info");
    }
    // The end of the first session: its id, a normal exit and the preview's event.
    EXPECT_EQ(exit1.parameters.at("session_id"), launch1.parameters.at("session_id"));
    EXPECT_NE(launch2.parameters.at("session_id"), launch1.parameters.at("session_id"));
    rapidjson::Document data;
    data.Parse(exit1.parameters.at("data_text").c_str());
    ASSERT_TRUE(data.IsObject()) << exit1.parameters.at("data_text");
    EXPECT_STREQ(data["checkpoint"].GetString(), "normalExit");
    ASSERT_TRUE(data.HasMember("events") && data["events"].IsArray()) << exit1.parameters.at("data_text");
    ASSERT_EQ(data["events"].Size(), 1u) << exit1.parameters.at("data_text");
    EXPECT_GT(data["events"][0]["gcode_size"].GetUint(), 0u);
    rapidjson::Document launchData;
    launchData.Parse(launch2.parameters.at("data_text").c_str());
    ASSERT_TRUE(launchData.IsObject());
    EXPECT_STREQ(launchData["os_arch"].GetString(), "x86_64");
    // The events were folded into the record and the file emptied; every record went.
    EXPECT_FALSE(t3dtest::fileExists(cache + "/sevents.json"));
    EXPECT_TRUE(recordFiles(cache).empty());
}

// The web API takes the record and never answers: the window goes on answering the person, and
// quitting ends the transfer instead of waiting for it; the record stays for the next run.
TEST(E2eTelemetryStop, aWebApiThatNeverAnswersHoldsNeitherTheWindowNorTheQuit)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--fault", "hang@log_software_data" });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
    AppSession app("e2e");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers();
    t3dtest::writeTextFile(app.sharedFolder() + "/settings.json",
                           "{\"lastVersionCheck\":" + std::to_string(std::time(nullptr)) + ",\"updateCheckInterval\":0,\"pip\":1}");
    // A record an earlier run could not send.
    const std::string cache = app.sharedFolder() + "/pipc";
    const std::string waiting = cache + "/2021-01-01_00-00-00.json";
    t3dtest::writeTextFile(waiting, R"({"session_id":"0123456789abcdef0123456789abcdef01234567","key":"session.launch"})");
    app.answerDialogs({ "ok:" + app.scratch().path() + "/stuck.y3d" });
    ASSERT_TRUE(app.start()) << app.logText();
    ASSERT_TRUE(standin.waitForRequests(1)) << app.logText();

    // The person works on while the record hangs.
    ASSERT_TRUE(e2etest::addShape(app, e2etest::kCubeInPopOut, 1000)) << "no cube appeared\n" << app.logText();
    EXPECT_FALSE(app.screenshot("telemetry_stuck_web_api").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
    EXPECT_TRUE(t3dtest::fileExists(waiting)) << "the unanswered record was lost";
    EXPECT_EQ(usageRequests(standin), 1u);
    // This run's launch record waits with it, and the run ended normally.
    EXPECT_EQ(recordFiles(cache).size(), 2u);
    EXPECT_NE(t3dtest::TempDir::read(cache + "/sstate.json").find("\"_checkpoint\":\"normalExit\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Consent, E2eTelemetry,
                         ::testing::Values(TelemetryRound { true, "consent" }, TelemetryRound { false, "declined" }),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
