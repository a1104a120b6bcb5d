// The software-update window on the real main window, checking against a stand-in web API on the
// loopback interface: a newer version with its download page, the same version, no connection,
// an answer that is not JSON, a download address that is not a web page, leaving the window in
// start-up mode before the answer arrives, and the time of the check kept in the shared settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "app/IUpdateDialog.h"
#include "graphics/SDLwindow.h"
#include "panels/StartupSlideShow.h"
#include "panels/UpdateDialog.h"
#include "sui/Container.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace sui;
using t3dtest::LoopbackHttpServer;

namespace {

constexpr const char* kNewer = R"({"data":{"success":true,"needs_update":true,"latest_version":"1.3.0",)"
                               R"("manual_update_url":"https://example.org/tarnivelle/download"}})";
constexpr const char* kSame = R"({"data":{"success":true,"needs_update":false,"latest_version":"1.2.287"}})";

class UpdateWindow {
public:
    explicit UpdateWindow(const char* theme = "light") : w(theme)
    {
        w.cloud->SetWebApi(server.url(), "signing-key");
        w.cloud->SetCAPath(LoopbackHttpServer::caFile());
        dialog = dynamic_cast<UpdateDialog*>(w.screen->updateDialog.get());
        if (dialog)
            dialog->continueStartup = [this] { ++continued; };
    }
    void answer(std::string body, int delayMs = 0)
    {
        server.answerWith([body, delayMs](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Reply reply;
            reply.body = body;
            reply.delayMs = delayMs;
            return reply;
        });
    }
    void unreachable() { w.cloud->SetWebApi("https://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()), "k"); }
    // Opens the window as the main screen does and waits until the check's outcome is shown (or
    // the window closed itself).
    bool openAndWait(bool startup)
    {
        if (!showUpdateDialog(*w.screen, startup))
            return false;
        sui::testkit::pushFocusGained(*dialog);
        return waitForOutcome();
    }
    bool waitForOutcome()
    {
        return sui::testkit::runUntil(w.engine, [this] { return dialog->progress->visibility != sui::Visible; }, 10000);
    }
    void click(const std::shared_ptr<Widget>& button)
    {
        sui::testkit::pushMotion(*dialog, panelstest::midX(*button), panelstest::midY(*button));
        w.frames(1);
        sui::testkit::click(w.engine, *dialog, panelstest::midX(*button), panelstest::midY(*button));
        w.frames(3);
    }
    std::string messageKey() const { return dialog->message->getTextKey(); }
    std::string messageText() const { return dialog->message->getText(); }
    bool save(const std::string& name)
    {
        w.frames(4);
        const std::string folder = sui::testkit::outputDir("panels_updatedialog");
        std::filesystem::create_directories(folder);
        return sui::testkit::screenshot(*dialog, folder + "/" + name);
    }
    // How many pixels of the last screenshot stand out from the window's background (text,
    // buttons, the progress bar): none when the window drew nothing.
    int markedPixels() const
    {
        const int width = dialog->getWindow() ? dialog->getWindow()->getWidth() : 0;
        const int height = dialog->getWindow() ? dialog->getWindow()->getHeight() : 0;
        const auto channels = [](uint32_t p) { return std::array<int, 3> { int(p & 0xff), int(p >> 8 & 0xff), int(p >> 16 & 0xff) }; };
        const std::array<int, 3> background = channels(sui::testkit::pixelAt(*dialog, width / 2, height - 4));
        int marked = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::array<int, 3> p = channels(sui::testkit::pixelAt(*dialog, x, y));
                marked += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 90;
            }
        return marked;
    }
    // The check time as the shared settings file holds it.
    uint64_t storedCheckTime() const
    {
        Y3DSettings reread(filesystem::path(w.home.home() + "/shared"));
        reread.loadShared();
        return reread.lastVersionCheck;
    }

    panelstest::FakeBrowser browser;
    LoopbackHttpServer server { [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Reply {}; },
                                LoopbackHttpServer::Scheme::Https };
    panelstest::MainWindow w;
    UpdateDialog* dialog { nullptr };
    int continued { 0 };
};

bool near(uint64_t stored, uint64_t now) { return stored + 5 >= now && stored <= now + 5; }

}  // namespace

TEST(panels_updatedialog, theFirstOpenMakesNoRequestAndTheWindowIsWired)
{
    UpdateWindow u;
    ASSERT_TRUE(u.dialog) << "the main screen makes the window by its class name";
    EXPECT_TRUE(u.dialog->checker);
    EXPECT_TRUE(u.dialog->progress && u.dialog->message && u.dialog->downloadButton && u.dialog->cancelButton && u.dialog->okButton);
    EXPECT_EQ(u.dialog->titleKey, "AutoUpdateBar");
    u.w.frames(10);
    EXPECT_TRUE(u.server.requests().empty());
}

TEST(panels_updatedialog, aNewerVersionOffersItsDownloadPage)
{
    UpdateWindow u;
    u.answer(kNewer);
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    ASSERT_TRUE(u.openAndWait(false));
    EXPECT_EQ(u.messageText(), std::string("Version 1.3.0 of Tarnivell 3D is available; this computer has version ")
                                   + StartupSlideShow::kVersion + ". Open its download page?");
    // The main window waits behind it, dimmed as behind every question.
    ASSERT_TRUE(u.dialog->dimming);
    EXPECT_EQ(u.dialog->dimming->parent, u.w.screen.get());
    EXPECT_GT(u.dialog->dimming->backgroundColor.a, 0);
    EXPECT_EQ(u.dialog->downloadButton->visibility, sui::Visible);
    EXPECT_EQ(u.dialog->cancelButton->visibility, sui::Visible);
    EXPECT_EQ(u.dialog->okButton->visibility, Collapsed);
    EXPECT_EQ(u.dialog->progress->visibility, Hidden);
    EXPECT_TRUE(near(u.w.settings->lastVersionCheck, now));
    EXPECT_TRUE(near(u.storedCheckTime(), now)) << "written to the shared settings file";

    u.click(u.dialog->downloadButton);
    EXPECT_EQ(u.browser.waitForOpened(1), "https://example.org/tarnivelle/download\n");
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_FALSE(u.dialog->dimming);
    EXPECT_EQ(u.w.screen->findWidgetByName("updateDialogDimming"), nullptr) << "the main window is itself again";
    EXPECT_EQ(u.continued, 0) << "the Help menu's window leaves the start sequence alone";
}

TEST(panels_updatedialog, cancelOnANewerVersionOpensNothing)
{
    UpdateWindow u;
    u.answer(kNewer);
    ASSERT_TRUE(u.openAndWait(true));
    EXPECT_FALSE(u.dialog->dimming) << "at start-up the main window is not up yet";
    u.click(u.dialog->cancelButton);
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_EQ(u.continued, 1);
    EXPECT_EQ(u.browser.opened(std::chrono::milliseconds(300)), "");
}

TEST(panels_updatedialog, theSameVersionIsReportedFromTheHelpMenuAndPassedOverAtStartUp)
{
    UpdateWindow u;
    u.answer(kSame);
    ASSERT_TRUE(u.openAndWait(false));
    EXPECT_EQ(u.messageKey(), "tAutoUpdateNoneAvailable");
    EXPECT_EQ(u.dialog->okButton->visibility, sui::Visible);
    EXPECT_EQ(u.dialog->cancelButton->visibility, Collapsed);
    EXPECT_EQ(u.dialog->downloadButton->visibility, Collapsed);
    u.click(u.dialog->okButton);
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_EQ(u.continued, 0);

    // At start-up nothing new closes the window without a word and the sequence goes on.
    u.w.settings->lastVersionCheck = 0;
    ASSERT_TRUE(u.openAndWait(true));
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_EQ(u.continued, 1);
    EXPECT_TRUE(near(u.storedCheckTime(), static_cast<uint64_t>(std::time(nullptr))));
}

// Without a reachable server the attempt still counts, so the next start does not ask again
// before the interval has passed.
TEST(panels_updatedialog, noConnectionSaysSoAndStillRecordsTheAttempt)
{
    UpdateWindow u;
    u.unreachable();
    ASSERT_TRUE(u.openAndWait(true));
    EXPECT_EQ(u.messageKey(), "tAutoUpdateNoConnection");
    EXPECT_EQ(u.dialog->okButton->visibility, sui::Visible);
    EXPECT_EQ(u.dialog->cancelButton->visibility, Collapsed);
    EXPECT_EQ(u.dialog->downloadButton->visibility, Collapsed);
    EXPECT_TRUE(near(u.storedCheckTime(), static_cast<uint64_t>(std::time(nullptr))));
    EXPECT_EQ(u.continued, 0);
    u.click(u.dialog->okButton);
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_EQ(u.continued, 1);
}

TEST(panels_updatedialog, anAnswerThatIsNotJsonIsAnError)
{
    UpdateWindow u;
    u.answer(R"({"data":{"success":true,"needs_update":tru)");
    ASSERT_TRUE(u.openAndWait(false));
    EXPECT_EQ(u.messageKey(), "tAutoUpdateError");
    EXPECT_EQ(u.dialog->okButton->visibility, sui::Visible);
    EXPECT_EQ(u.dialog->downloadButton->visibility, Collapsed);
    EXPECT_NE(u.storedCheckTime(), 0u);
}

// The download address comes from the network: only http and https pages reach the desktop.
TEST(panels_updatedialog, aDownloadAddressThatIsNotAWebPageIsNotOpened)
{
    for (const char* url : { "file:///etc/passwd", "ftp://example.org/setup", "javascript:alert(1)", "https://example.org/a\nb", "" }) {
        UpdateWindow u;
        std::string body = R"({"data":{"success":true,"needs_update":true,"manual_update_url":")";
        for (char c : std::string(url))
            body += c == '\n' ? std::string("\\n") : std::string(1, c);
        u.answer(body + "\"}}");
        ASSERT_TRUE(u.openAndWait(true)) << url;
        ASSERT_EQ(u.dialog->downloadButton->visibility, sui::Visible) << url;
        u.click(u.dialog->downloadButton);
        EXPECT_FALSE(u.dialog->IsOpen()) << url;
        EXPECT_EQ(u.continued, 1) << url;
        EXPECT_EQ(u.browser.opened(std::chrono::milliseconds(200)), "") << url;
    }
}

// Leaving at start-up while the check runs continues the sequence once; the late answer is
// dropped instead of continuing it a second time.
TEST(panels_updatedialog, anAnswerAfterTheUserLeftAtStartUpIsDropped)
{
    UpdateWindow u;
    u.answer(kSame, 600);
    ASSERT_TRUE(showUpdateDialog(*u.w.screen, true));
    u.w.frames(6);
    EXPECT_EQ(u.messageKey(), "tAutoUpdateChecking");
    u.click(u.dialog->cancelButton);
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_EQ(u.continued, 1);
    ASSERT_TRUE(u.waitForOutcome());
    u.w.frames(10);
    EXPECT_EQ(u.continued, 1);
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_NE(u.storedCheckTime(), 0u);
}

TEST(panels_updatedialog, theCloseButtonAtStartUpContinuesTheSequence)
{
    UpdateWindow u;
    u.unreachable();
    ASSERT_TRUE(u.openAndWait(true));
    u.click(u.dialog->closeButton);
    EXPECT_FALSE(u.dialog->IsOpen());
    EXPECT_EQ(u.continued, 1);
}

// What the user sees at each stage, in both themes.
// A drawn window shows at least its caption, message and buttons; a blank one shows none of them.
constexpr int kDrawnMinimum = 400;

class UpdateDialogLook : public ::testing::TestWithParam<const char*> {};

TEST_P(UpdateDialogLook, eachOutcome)
{
    const std::string theme = GetParam();
    UpdateWindow u(theme.c_str());
    u.answer(kNewer, 1500);
    ASSERT_TRUE(showUpdateDialog(*u.w.screen, false));
    sui::testkit::pushFocusGained(*u.dialog);
    u.w.frames(20);
    // The first opening of a run draws its content like every later one.
    EXPECT_TRUE(u.save(theme + "_checking.png"));
    EXPECT_GT(u.markedPixels(), kDrawnMinimum) << "the first opening is blank";
    ASSERT_TRUE(u.waitForOutcome());
    EXPECT_TRUE(u.save(theme + "_newer.png"));
    EXPECT_TRUE(u.w.save("panels_updatedialog", theme + "_main_window_behind.png"));
    EXPECT_GT(u.markedPixels(), kDrawnMinimum);
    u.click(u.dialog->cancelButton);

    u.answer(kSame);
    ASSERT_TRUE(u.openAndWait(false));
    EXPECT_TRUE(u.save(theme + "_latest.png"));
    EXPECT_GT(u.markedPixels(), kDrawnMinimum);
    u.click(u.dialog->okButton);

    u.answer("<html>502</html>");
    ASSERT_TRUE(u.openAndWait(false));
    EXPECT_TRUE(u.save(theme + "_error.png"));
    EXPECT_GT(u.markedPixels(), kDrawnMinimum);
    u.click(u.dialog->okButton);

    u.unreachable();
    ASSERT_TRUE(u.openAndWait(true));
    EXPECT_TRUE(u.save(theme + "_noconnection_startup.png"));
    EXPECT_GT(u.markedPixels(), kDrawnMinimum);
}

INSTANTIATE_TEST_SUITE_P(panels_updatedialog, UpdateDialogLook, ::testing::Values("light", "dark"));
