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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/BoxObj.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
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

// The main window as a person sees it on the screenshot: the window (everything that is not the
// black root) is painted all over in the light theme, the 3D view included, and its menu bar
// shows dark titles on its light face.
void expectThemedMainWindow(const std::string& png)
{
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << png;
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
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
    ASSERT_GT(right - left, 400);
    ASSERT_GT(bottom - top, 300);
    int blackInside = 0, total = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x, ++total)
            blackInside += black(pixel(x, y)) ? 1 : 0;
    EXPECT_LT(blackInside, total / 100) << "black areas inside the main window";
    // The menu bar: the top 20 rows hold dark title pixels.
    int dark = 0;
    for (int y = top; y < top + 20; ++y)
        for (int x = left; x < left + 300; ++x) {
            auto p = pixel(x, y);
            dark += (p[0] < 110 && p[1] < 110 && p[2] < 110) ? 1 : 0;
        }
    EXPECT_GT(dark, 40) << "the menu bar shows no titles";
    SDL_FreeSurface(image);
}

struct WindowGeometry {
    int x { -1 }, y { -1 }, w { -1 }, h { -1 };
};

// Where the window of that title is on the virtual screen.
WindowGeometry windowGeometry(const char* title)
{
    const std::string geometry = t3dtest::runTool({ "xdotool", "search", "--name", title, "getwindowgeometry", "--shell" });
    auto field = [&geometry](const std::string& name) {
        const size_t at = geometry.find(name + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
    };
    return { field("X"), field("Y"), field("WIDTH"), field("HEIGHT") };
}

// The user drags the model that stands at the middle of the bed, below the main window's centre,
// to the right.
bool dragModelRight()
{
    const WindowGeometry main = windowGeometry("Tarnivelle 3D");
    if (main.w <= 0)
        return false;
    t3dtest::runProgram({ "xdotool", "search", "--name", "Tarnivelle 3D", "windowfocus" });
    const int fromX = main.x + main.w / 2, fromY = main.y + main.h * 535 / 1000;
    t3dtest::runProgram({ "xdotool", "mousemove", std::to_string(fromX), std::to_string(fromY) });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A new scene moves models from its second gesture on: the user clicks the model, then drags,
    // after a pause that keeps the two presses from making a double click.
    t3dtest::runProgram({ "xdotool", "click", "1" });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    t3dtest::runProgram({ "xdotool", "mousedown", "1" });
    for (int step = 1; step <= 12; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        t3dtest::runProgram({ "xdotool", "mousemove", std::to_string(fromX + step * 12), std::to_string(fromY) });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t3dtest::runProgram({ "xdotool", "mouseup", "1" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
}

// File > Save to disk by its shortcut, the scripted save dialog answering; true once the file is
// there.
bool saveByShortcut(const std::string& written)
{
    t3dtest::runProgram({ "xdotool", "search", "--name", "Tarnivelle 3D", "windowfocus" });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t3dtest::runProgram({ "xdotool", "key", "ctrl+shift+s" });
    for (int i = 0; i < 200 && modeOf(written) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return modeOf(written) >= 0;
}

void expectOneModelMovedRight(const std::string& written);

// A private desktop for one scripted session: its own home and XDG folders, an OBJ box to open,
// alerts answered by script and a save dialog that answers with `target`, on its own X server.
struct ScriptedDesktop {
    ScriptedDesktop(const std::string& saveName, const std::map<std::string, std::string>& extraEnv = {})
        : obj(work.write("bracket.obj", apptest::boxObj(20.0f)))
        , target(work.path() + "/" + saveName)
    {
        env.set("XDG_CONFIG_HOME", home.home() + "/cfg");
        env.set("XDG_DATA_HOME", home.home() + "/data");
        env.set("SDL_VIDEODRIVER", "x11");
        env.set("T3D_SCRIPTED_ALERTS", "1");
        env.set("T3D_SCRIPTED_DIALOGS", "1");
        env.set("T3D_SCRIPTED_DIALOG_ANSWERS", work.write("answers.txt", "ok:" + target + "\n"));
        for (const auto& [name, value] : extraEnv)
            env.set(name, value);
        display = std::make_unique<t3dtest::Xvfb>();
    }

    t3dtest::IsolatedHome home;
    t3dtest::TempDir work;
    std::string obj;
    std::string target;
    t3dtest::ScopedEnv env;
    std::unique_ptr<t3dtest::Xvfb> display;
};

// What an earlier run leaves when the user answered the start-up questions (consent given,
// licence agreed, updates just checked, slide show seen), so the main window shows at once.
// Both folders are made as the application makes them: the user's alone.
void answerFirstStartOnDisk(const std::string& sharedFolder, const std::string& userFolder)
{
    for (const std::string& folder : { sharedFolder, userFolder }) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    std::ofstream(sharedFolder + "/settings.json")
        << "{\"lastVersionCheck\":" << std::time(nullptr) << ",\"updateCheckInterval\":7,\"pip\":1}";
    for (const char* marker : { "/ViewEULA.txt", "/ViewStartupSlideShow.txt" })
        std::ofstream(userFolder + marker);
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
    answerFirstStartOnDisk(shared, user);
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

    // Let it draw a few frames, then look at it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string shot = sui::testkit::outputDir("app_startup") + "/main_window.png";
    ASSERT_TRUE(screenshotDisplay(shot));
    expectThemedMainWindow(shot);
    // The classes of the folders after the shell reached the UI loader through the entry point.
    log.poll();
    for (const char* name : { "textEditDialog", "slicingBarDialog", "GCODEpreviewWidget" })
        EXPECT_LT(log.index(std::string("The main UI file has no widget \"") + name + "\""), 0) << log.all();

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


// The road of one request: the application opens an OBJ file given on its command line in its
// first tab, the model is dragged across the bed with the mouse, File > Save to disk (its
// shortcut) writes the scene under the name the save dialog answers, and the written file read
// back holds the model where it was dragged. A close request then ends the run without a question:
// the scene was saved.
TEST(app_startup, opensAnObjMovesTheModelAndSavesTheScene)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    ScriptedDesktop desktop("moved");
    ASSERT_TRUE(desktop.display->ready()) << "Xvfb did not start";
    const t3dtest::IsolatedHome& home = desktop.home;
    const std::string& obj = desktop.obj;
    const std::string& target = desktop.target;

    const std::string shared = home.home() + "/data/com.corvantis.tarnivelle3d";
    answerFirstStartOnDisk(shared, home.home() + "/cfg/Corvantis/Tarnivelle 3D");
    pid_t app = t3dtest::spawnProgram({ appPath(), "-l", "-d", "resources", obj });
    ASSERT_GT(app, 0);
    LogWatch log(shared + "/log.txt");
    ASSERT_TRUE(log.waitFor("Main window shown", app, 60000)) << log.all();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    ASSERT_TRUE(dragModelRight());
    EXPECT_TRUE(screenshotDisplay(sui::testkit::outputDir("app_startup") + "/model_moved.png"));

    // File > Save to disk, by its shortcut.
    const std::string written = target + ".y3d";
    ASSERT_TRUE(saveByShortcut(written)) << log.all();
    EXPECT_TRUE(screenshotDisplay(sui::testkit::outputDir("app_startup") + "/scene_saved.png"));

    kill(app, SIGTERM);
    EXPECT_EQ(waitForExit(app, 30000), 0) << log.all();
    expectOneModelMovedRight(written);
    // The written name entered the recent files.
    EXPECT_NE(t3dtest::TempDir::read(home.home() + "/cfg/Corvantis/Tarnivelle 3D/settings.json").find("moved.y3d"),
              std::string::npos);
}

// A run killed after an autosave leaves its work for the next start: the recovered-documents
// window lists the scene under its tab name with the autosave's time in the process's time
// locale, choosing it opens the work as a changed tab and removes the autosave, and the work
// saved from there holds the model where the killed run had dragged it.
TEST(app_startup, aKilledRunsWorkIsRecoveredAtTheNextStart)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    ScriptedDesktop desktop("recovered", { { "T3D_AUTOSAVE_PERIOD_MS", "1500" }, { "TZ", "UTC" }, { "LC_ALL", "" }, { "LC_TIME", "C" } });
    ASSERT_TRUE(desktop.display->ready()) << "Xvfb did not start";
    const t3dtest::IsolatedHome& home = desktop.home;
    const std::string& obj = desktop.obj;
    const std::string& target = desktop.target;
    const std::string shared = home.home() + "/data/com.corvantis.tarnivelle3d";
    const std::string user = home.home() + "/cfg/Corvantis/Tarnivelle 3D";
    const std::string autosaves = user + "/autosaves";
    answerFirstStartOnDisk(shared, user);

    // The first run: the model is dragged, an autosave is written, and the run is killed.
    pid_t app = t3dtest::spawnProgram({ appPath(), "-l", "-d", "resources", obj });
    ASSERT_GT(app, 0);
    LogWatch log(shared + "/log.txt");
    ASSERT_TRUE(log.waitFor("Main window shown", app, 60000)) << log.all();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(log.indexOfPrefix("Recovered design offered"), 0) << "a run's own autosave is no recovery\n" << log.all();
    ASSERT_TRUE(dragModelRight());
    EXPECT_TRUE(screenshotDisplay(sui::testkit::outputDir("app_startup") + "/before_kill.png"));
    std::string autosave;
    for (int i = 0; i < 200 && autosave.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& entry : std::filesystem::directory_iterator(autosaves))
            if (entry.path().extension() == ".y3d")
                autosave = entry.path().filename().string();
    }
    ASSERT_FALSE(autosave.empty()) << log.all();
    // A whole autosave: the next one may be under way; wait for the writer to be done with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    kill(app, SIGKILL);
    waitForExit(app, 10000);
    ASSERT_TRUE(std::filesystem::exists(autosaves + "/" + autosave)) << "a killed run removes nothing";
    log.poll();
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(autosaves), std::filesystem::directory_iterator()), 1)
        << "one changed scene, one autosave\n" << log.all();

    // The next start offers it, named after its tab, with the autosave's time as "%x, %R".
    std::filesystem::remove(shared + "/log.txt");
    app = t3dtest::spawnProgram({ appPath(), "-l", "-d", "resources" });
    ASSERT_GT(app, 0);
    LogWatch second(shared + "/log.txt");
    ASSERT_TRUE(second.waitFor("Main window shown", app, 60000)) << second.all();
    const int offered = second.indexOfPrefix("Recovered design offered: bracket.y3d (");
    ASSERT_GE(offered, 0) << second.all();
    const std::string line = second.line(offered);
    const std::string time = line.substr(line.find('(') + 1, line.size() - line.find('(') - 2);
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d/\d\d/\d\d, [0-2]\d:[0-5]\d)"))) << line;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string offeredShot = sui::testkit::outputDir("app_startup") + "/recovery_offered.png";
    ASSERT_TRUE(screenshotDisplay(offeredShot));

    // The user chooses the item: the first row below the window's caption and introduction.
    const WindowGeometry window = windowGeometry("Recovered designs");
    ASSERT_GT(window.w, 0);
    t3dtest::runProgram({ "xdotool", "mousemove", std::to_string(window.x + window.w / 2), std::to_string(window.y + 130) });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t3dtest::runProgram({ "xdotool", "click", "1" });
    for (int i = 0; i < 100 && std::filesystem::exists(autosaves + "/" + autosave); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(autosaves + "/" + autosave)) << second.all();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(screenshotDisplay(sui::testkit::outputDir("app_startup") + "/recovered.png"));

    // The recovered tab is saved where the user says; the file holds the dragged model.
    const std::string written = target + ".y3d";
    ASSERT_TRUE(saveByShortcut(written)) << second.all();
    kill(app, SIGTERM);
    EXPECT_EQ(waitForExit(app, 30000), 0) << second.all();
    expectOneModelMovedRight(written);
}

// The file as the reader sees it: one model, dragged to the right of the bed's centre where the
// import had put it, still on the bed.
void expectOneModelMovedRight(const std::string& written)
{
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string profile;
    Y3Dfile reader;
    reader.Y3Dimport(written, &pool, group, profile, 0);
    EXPECT_TRUE(reader.errors.empty());
    ASSERT_EQ(group.models.size(), 1u);
    bbox3d box;
    CIwFMat identity;
    group.models.front().calcBBoxFromMeshes(&pool, box, identity);
    EXPECT_GT((box.min.x + box.max.x) / 2, 5.0f) << "moved along x";
    EXPECT_NEAR(box.max.x - box.min.x, 20.0f, 0.01f);
    EXPECT_NEAR(box.min.y, 0.0f, 0.01f) << "standing on the bed";
    EXPECT_NEAR((box.min.z + box.max.z) / 2, 0.0f, 6.0f);
}

}  // namespace
