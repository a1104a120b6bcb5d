#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sui/testkit/SuiTestKit.h"
#include "tests/support/AppSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using t3dtest::Clock;
using t3dtest::LogWatch;
using t3dtest::screenshotDisplay;
using t3dtest::waitForExit;

std::string appPath() { return t3dtest::binaryDir() + "/app/tarnivell3d"; }

int modeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// The main window as a person sees it on the screenshot: the window (everything that is not the
// black root) is painted all over in the light theme, the 3D view included, and its menu bar
// shows dark titles on its light face. What is wrong, or empty when nothing is.
std::string themedMainWindowFault(const std::string& png)
{
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return "cannot read " + png;
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!image)
        return "cannot convert " + png;
    auto pixel = [image](int x, int y) {
        const auto* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 3;
        return std::array<int, 3> { p[0], p[1], p[2] };
    };
    auto black = [](const std::array<int, 3>& p) { return p[0] + p[1] + p[2] < 30; };
    // The window's rectangle: the bounding box of every pixel that is not black.
    int left = image->w, top = image->h, right = -1, bottom = -1;
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x)
            if (!black(pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::string fault;
    if (right - left <= 400 || bottom - top <= 300) {
        fault = "no main window on the screen";
    } else {
        int blackInside = 0, total = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x, ++total)
                blackInside += black(pixel(x, y)) ? 1 : 0;
        // The menu bar: the top 20 rows hold dark title pixels.
        int dark = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = left; x < left + 300; ++x) {
                auto p = pixel(x, y);
                dark += (p[0] < 110 && p[1] < 110 && p[2] < 110) ? 1 : 0;
            }
        if (blackInside >= total / 100)
            fault = "black areas inside the main window";
        else if (dark <= 40)
            fault = "the menu bar shows no titles";
    }
    SDL_FreeSurface(image);
    return fault;
}

// From the command line on a private X server with its own home and XDG folders: the splash
// stays at least two seconds, the main window opens, and a close request ends the run with
// status 0 after the full shutdown.
TEST(app_startup, startsFromTheCommandLineAndQuitsCleanly)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    t3dtest::IsolatedHome home;
    t3dtest::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", home.home() + "/cfg");
    env.set("XDG_DATA_HOME", home.home() + "/data");
    env.set("SDL_VIDEODRIVER", "x11");
    // An alert of a missing picture would wait for a person; an automated run answers it.
    env.set("T3D_SCRIPTED_ALERTS", "1");
    t3dtest::Xvfb display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";

    const std::string shared = home.home() + "/data/com.corvantis.tarnivelle3d";
    const std::string user = home.home() + "/cfg/Corvantis/Tarnivell 3D";
    t3dtest::seedFirstStartAnswers(user, shared);
    pid_t app = t3dtest::spawnProgram({ appPath(), "-l", "-d", "resources" });
    ASSERT_GT(app, 0);
    LogWatch log(shared + "/log.txt");
    ASSERT_TRUE(log.waitFor("Main window shown", app, 60000)) << log.all();
    // The splash time by the application's own clock, and as the log file showed it.
    const int shown = log.index("Splash screen shown");
    const int removed = log.indexOfPrefix("Splash screen removed after ");
    ASSERT_GE(shown, 0) << log.all();
    ASSERT_GT(removed, shown) << log.all();
    EXPECT_GE(std::stoi(log.line(removed).substr(std::string("Splash screen removed after ").size())), 2000);
    auto seenMs = std::chrono::duration_cast<std::chrono::milliseconds>(log.when(removed) - log.when(shown)).count();
    EXPECT_GE(seenMs, 1900) << log.all();
    // The start-up figure (process start to the main screen initialised, the splash wait aside)
    // goes into the test log for whoever follows the speed; it is not asserted.
    const int took = log.indexOfPrefix("Start-up took ");
    ASSERT_GE(took, 0) << log.all();
    std::printf("%s\n", log.line(took).c_str());

    // Look at it once it has been drawn: on a busy machine the first frames take their time.
    const std::string shot = sui::testkit::outputDir("app_startup") + "/main_window.png";
    std::string fault = "no screenshot";
    t3dtest::waitUntil([&] { fault = screenshotDisplay(shot) ? themedMainWindowFault(shot) : "no screenshot"; return fault.empty(); },
                       60000, 250);
    EXPECT_EQ(fault, "");
    // The classes of the folders after the shell reached the UI loader through the entry point.
    log.poll();
    for (const char* name : { "textEditDialog", "slicingBarDialog", "GCODEpreviewWidget" })
        EXPECT_LT(log.index(std::string("The main UI file has no widget \"") + name + "\""), 0) << log.all();

    // The session's close request: SIGTERM reaches the engine as a quit request, which closes
    // the main window through its close handler.
    struct stat before {};
    const bool seeded = ::stat((user + "/settings.json").c_str(), &before) == 0;
    kill(app, SIGTERM);
    EXPECT_EQ(waitForExit(app, 30000), 0) << log.all();

    log.poll();
    std::string text = log.all();
    int screenClosed = log.index("Main screen closed");
    int cloudClosed = log.index("Cloud root closed");
    EXPECT_GE(screenClosed, 0) << text;
    EXPECT_LT(screenClosed, cloudClosed) << text;
    EXPECT_GE(log.index("Checkpoint shutdownStart"), 0) << text;
    EXPECT_LT(log.index("Checkpoint shutdownStart"), log.index("Checkpoint normalExit")) << text;
    // The settings were saved at shutdown into the per-user folder (a new file renamed over the
    // seeded one; a save writes back only what this run changed, over the file as it is then);
    // both data folders are the user's alone.
    struct stat after {};
    ASSERT_TRUE(seeded);
    ASSERT_EQ(::stat((user + "/settings.json").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "saved at shutdown";
    EXPECT_NE(t3dtest::TempDir::read(user + "/settings.json").find('{'), std::string::npos);
    EXPECT_EQ(modeOf(user), 0700);
    EXPECT_EQ(modeOf(shared), 0700);
}

// Without its resource folder the application cannot show anything: it says so and ends with
// status 1, having written nothing into the user's folders.
TEST(app_startup, missingResourceFolderEndsWithStatusOne)
{
    t3dtest::IsolatedHome home;
    t3dtest::ScopedEnv env;
    env.unset("DISPLAY");
    env.set("SDL_VIDEODRIVER", "offscreen");
    pid_t app = t3dtest::spawnProgram({ appPath(), "-d", home.home() + "/no-such-folder" });
    ASSERT_GT(app, 0);
    EXPECT_EQ(waitForExit(app, 30000), 1);
    EXPECT_EQ(modeOf(home.configHome() + "/Corvantis/Tarnivell 3D"), -1);
}

}  // namespace
