#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Xvfb.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string appPath() { return t3dtest::binaryDir() + "/app/tarnivell3d"; }

int modeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// Waits for the child to end; its exit status, or -1 when it had to be killed.
int waitForExit(pid_t pid, int budgetMs)
{
    int status = 0;
    for (auto until = Clock::now() + std::chrono::milliseconds(budgetMs); Clock::now() < until;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The lines of the application's log file, each with the time it was first seen.
class LogWatch {
public:
    explicit LogWatch(std::string path_) : path(std::move(path_)) {}

    void poll()
    {
        std::string text = t3dtest::TempDir::read(path);
        size_t start = 0;
        for (size_t n = 0; start < text.size(); ++n) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                break;
            if (n >= lines.size())
                lines.push_back({ text.substr(start, end - start), Clock::now() });
            start = end + 1;
        }
    }
    // Polls until the line appears or the budget is spent.
    bool waitFor(const std::string& line, pid_t child, int budgetMs)
    {
        for (auto until = Clock::now() + std::chrono::milliseconds(budgetMs); Clock::now() < until;) {
            poll();
            if (index(line) >= 0)
                return true;
            if (child > 0 && waitpid(child, nullptr, WNOHANG) == child)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int index(const std::string& line) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == line)
                return static_cast<int>(i);
        return -1;
    }
    int indexOfPrefix(const std::string& prefix) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first.compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }
    const std::string& line(int i) const { return lines[static_cast<size_t>(i)].first; }
    Clock::time_point when(int i) const { return lines[static_cast<size_t>(i)].second; }
    std::string all() const
    {
        std::string out;
        for (const auto& l : lines)
            out += l.first + "\n";
        return out;
    }

private:
    std::string path;
    std::vector<std::pair<std::string, Clock::time_point>> lines;
};

// The whole virtual screen as a PNG: what a person would see.
bool screenshotDisplay(const std::string& pngPath)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    bool ok = false;
    if (image) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image->width, image->height, 24, SDL_PIXELFORMAT_RGB24);
        for (int y = 0; surface && y < image->height; ++y) {
            auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < image->width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                row[x * 3] = static_cast<uint8_t>((p >> 16) & 0xff);
                row[x * 3 + 1] = static_cast<uint8_t>((p >> 8) & 0xff);
                row[x * 3 + 2] = static_cast<uint8_t>(p & 0xff);
            }
        }
        ok = surface && IMG_SavePNG(surface, pngPath.c_str()) == 0;
        SDL_FreeSurface(surface);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return ok;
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
    const std::string user = home.home() + "/cfg/Corvantis/Tarnivelle 3D";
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

    // Let it draw a few frames, then look at it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string shot = sui::testkit::outputDir("app_startup") + "/main_window.png";
    EXPECT_TRUE(screenshotDisplay(shot));

    // The session's close request: SIGTERM reaches the engine as a quit request, which closes
    // the main window through its close handler.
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
    // The settings were saved at shutdown into the per-user folder; both data folders are the
    // user's alone.
    EXPECT_NE(t3dtest::TempDir::read(user + "/settings.json").find("\"units\":\"mm\""), std::string::npos);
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
    EXPECT_EQ(modeOf(home.configHome() + "/Corvantis/Tarnivelle 3D"), -1);
}

}  // namespace
