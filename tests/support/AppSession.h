#pragma once

// The real application on a private X server, as a person would run it: its own home and XDG
// folders, the first-start questions already answered (unless a test wants them), the stand-in
// printer agent on a private port, file dialogs answered from a script, xdotool for the keyboard
// and the X server's test extension for the mouse. Tests wait for what the application writes
// (its log, its files, the pixels of the screen), never for a fixed time alone.
#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "printing/AgentFrame.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/printing/AgentHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XDisplay.h"
#include "tests/support/Xvfb.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace t3dtest {

using Clock = std::chrono::steady_clock;

// Polls done() every stepMs until it holds or budgetMs have passed. Budgets are generous: the
// suite runs beside other tests on small machines, and only a failing test waits them out.
inline bool waitUntil(const std::function<bool()>& done, int budgetMs, int stepMs = 20)
{
    for (auto until = Clock::now() + std::chrono::milliseconds(budgetMs);;) {
        if (done())
            return true;
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// Waits for the child to end; its exit status, or -1 when it had to be killed or died by a signal.
inline int waitForExit(pid_t pid, int budgetMs)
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

inline bool fileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The lines of the application's log file, each with the time it was first seen.
class LogWatch {
public:
    explicit LogWatch(std::string path_) : path(std::move(path_)) {}

    // Takes the lines written since the last poll. Tests poll every few milliseconds for minutes
    // while the application logs megabytes: only what was added is read. A log that shrank was
    // written afresh: it is read whole, its lines beyond those already seen taken.
    void poll()
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in)
            return;
        if (std::fseek(in, 0, SEEK_END) == 0) {
            const long size = std::ftell(in);
            if (size >= 0 && static_cast<size_t>(size) < readUpTo) {
                readUpTo = 0;
                pending.clear();
                seen = 0;
            }
        }
        std::fseek(in, static_cast<long>(readUpTo), SEEK_SET);
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            readUpTo += got;
            pending.append(buffer, got);
        }
        std::fclose(in);
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            if (seen++ >= lines.size())
                lines.push_back({ pending.substr(start, end - start), Clock::now() });
        }
        pending.erase(0, start);
    }
    // Polls until the line appears or the budget is spent; false at once when the child ended.
    bool waitFor(const std::string& line, pid_t child, int budgetMs)
    {
        return waitForMatch([&] { return index(line) >= 0; }, child, budgetMs);
    }
    // From line `from` on: a line logged after that many lines were there.
    bool waitForPrefix(const std::string& prefix, pid_t child, int budgetMs, int from = 0)
    {
        return waitForMatch([&] { return indexOfPrefix(prefix, from) >= 0; }, child, budgetMs);
    }
    int index(const std::string& line) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == line)
                return static_cast<int>(i);
        return -1;
    }
    int indexOfPrefix(const std::string& prefix, int from = 0) const
    {
        for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines.size(); ++i)
            if (lines[i].first.compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }
    int count(const std::string& line) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == line; }));
    }
    const std::string& line(int i) const { return lines[static_cast<size_t>(i)].first; }
    Clock::time_point when(int i) const { return lines[static_cast<size_t>(i)].second; }
    size_t size() const { return lines.size(); }
    std::string all() const
    {
        std::string out;
        for (const auto& l : lines)
            out += l.first + "\n";
        return out;
    }

private:
    bool waitForMatch(const std::function<bool()>& found, pid_t child, int budgetMs)
    {
        for (auto until = Clock::now() + std::chrono::milliseconds(budgetMs); Clock::now() < until;) {
            poll();
            if (found())
                return true;
            if (child > 0 && waitpid(child, nullptr, WNOHANG) == child)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string path;
    std::vector<std::pair<std::string, Clock::time_point>> lines;
    size_t readUpTo { 0 };  // bytes of the file taken so far
    std::string pending;     // a last line not yet ended
    size_t seen { 0 };       // lines of the file as last read whole
};

// The whole X screen as RGB rows: what a person would see.
class ScreenImage {
public:
    using Rgb = std::array<int, 3>;

    // The screen as it is now; empty (width 0) when the display cannot be read. Given an X
    // window id (xdotool's decimal form), that window's own pixels instead, from its top-left
    // corner: what the window itself has drawn, whatever its place on the screen.
    static ScreenImage grab(const std::string& windowId = "")
    {
        ScreenImage shot;
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return shot;
        Window source = windowId.empty() ? DefaultRootWindow(display) : static_cast<Window>(std::strtoul(windowId.c_str(), nullptr, 10));
        XWindowAttributes attributes {};
        // A window that has gone gives no image; X reports the error to its handler, which must
        // not end the test.
        const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const bool known = XGetWindowAttributes(display, source, &attributes) != 0 && attributes.map_state == IsViewable;
        XImage* image = known ? XGetImage(display, source, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap) : nullptr;
        XSync(display, False);
        XSetErrorHandler(previous);
        if (image) {
            shot.width = image->width;
            shot.height = image->height;
            shot.pixels.resize(static_cast<size_t>(image->width) * image->height * 3);
            // Tests grab the screen several times a second while they wait: the usual 32-bit
            // layout is read a row at a time, any other through Xlib's pixel reader.
            const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst
                && image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
            for (int y = 0; y < image->height; ++y) {
                uint8_t* out = &shot.pixels[static_cast<size_t>(y) * image->width * 3];
                const auto* row = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
                for (int x = 0; x < image->width; ++x, out += 3) {
                    if (direct) {
                        // Blue, green, red, unused: the bytes of a little-endian 0x00RRGGBB.
                        out[0] = row[x * 4 + 2];
                        out[1] = row[x * 4 + 1];
                        out[2] = row[x * 4];
                        continue;
                    }
                    const unsigned long p = XGetPixel(image, x, y);
                    out[0] = static_cast<uint8_t>((p >> 16) & 0xff);
                    out[1] = static_cast<uint8_t>((p >> 8) & 0xff);
                    out[2] = static_cast<uint8_t>(p & 0xff);
                }
            }
            XDestroyImage(image);
        }
        XCloseDisplay(display);
        return shot;
    }

    bool empty() const { return width == 0; }
    Rgb at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return { 0, 0, 0 };
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return { p[0], p[1], p[2] };
    }
    // How many pixels of the rectangle the test accepts.
    int count(int left, int top, int right, int bottom, const std::function<bool(const Rgb&)>& test) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    bool savePng(const std::string& path) const
    {
        if (empty())
            return false;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
        if (!surface)
            return false;
        for (int y = 0; y < height; ++y)
            std::copy_n(&pixels[static_cast<size_t>(y) * width * 3], width * 3,
                        static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        const bool ok = sui::testkit::savePng(surface, path);
        SDL_FreeSurface(surface);
        return ok;
    }

    int width { 0 };
    int height { 0 };

private:
    std::vector<uint8_t> pixels;
};

// The whole virtual screen as a PNG.
inline bool screenshotDisplay(const std::string& pngPath) { return ScreenImage::grab().savePng(pngPath); }

// A window's place on the screen.
struct WindowBox {
    int x { -1 }, y { -1 }, w { 0 }, h { 0 };
    int centreX() const { return x + w / 2; }
    int centreY() const { return y + h / 2; }
};

// Runs xdotool with the words given; its exit status.
inline int xdotool(std::vector<std::string> words)
{
    words.insert(words.begin(), "xdotool");
    return runProgram(std::move(words));
}

// The application under test. One object is one home: the application may be started, ended and
// started again in it, as a user does across days.
// Writes a file, making its folder first.
inline void writeTextFile(const std::string& path, const std::string& text)
{
    runProgram({ "mkdir", "-p", path.substr(0, path.rfind('/')) });
    FILE* out = std::fopen(path.c_str(), "w");
    if (out) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

// The first-start questions as answered by a user who has run the application before, written
// into the per-user and shared data folders of a private home. Such a user closed the library
// side panel, unless the road is about the library: the 3D view then has the window's width.
inline void seedFirstStartAnswers(const std::string& userFolder, const std::string& sharedFolder, bool libraryPanelOpen = false)
{
    writeTextFile(userFolder + "/ViewEULA.txt", "");
    writeTextFile(userFolder + "/ViewStartupSlideShow.txt", "");
    writeTextFile(sharedFolder + "/settings.json",
              "{\"lastVersionCheck\":" + std::to_string(std::time(nullptr)) + ",\"updateCheckInterval\":0,\"pip\":2}");
    writeTextFile(userFolder + "/settings.json",
                  std::string("{\"libraryPanel\":{\"expanded\":") + (libraryPanelOpen ? "true" : "false") + "}}");
    // The earlier run made both folders the user's alone.
    runProgram({ "chmod", "700", userFolder, sharedFolder });
}

class AppSession {
public:
    static constexpr const char* kTitle = "Tarnivell 3D";

    // suite names the folder of the screenshots (test-output/<suite>/).
    explicit AppSession(std::string suite_) : suite(std::move(suite_))
    {
        // What the private home set, so that makeCurrent() can set it again.
        own["HOME"] = home.home();
        own["XDG_CACHE_HOME"] = std::nullopt;
        setOwn("XDG_CONFIG_HOME", home.home() + "/cfg");
        setOwn("XDG_DATA_HOME", home.home() + "/data");
        setOwn("XDG_DOCUMENTS_DIR", home.home() + "/Documents");
        setOwn("SDL_VIDEODRIVER", "x11");
        // A message box would wait for a person: an automated run answers it with its default.
        setOwn("T3D_SCRIPTED_ALERTS", "1");
        setOwn("T3D_SCRIPTED_DIALOGS", "1");
        setOwn("T3D_SCRIPTED_DIALOG_ANSWERS", work.file("dialog-answers.txt"));
        // No check here looks at smoothed edges (the 3D view's own tests do), and the software
        // renderer shades every sample: one a pixel saves about a third of a run's processor time.
        setOwn("T3D_GL_SAMPLES", "1");
        // The stand-in printer agent the application launches inherits these.
        setOwn("T3D_AGENT_PORT", std::to_string(agentPort_));
        setOwn("T3D_AGENT_PRINTERS", "KV0001=ready");
        setOwn("T3D_AGENT_LOG", work.file("agent-requests.log"));
        setOwn("T3D_AGENT_IDLE_EXIT", "20");
        // Read by the agent at every request; there is none until a test writes it.
        setOwn("T3D_AGENT_CONTROL", work.file("agent-control.json"));
        // Where the application tells when its loop rests (see waitForStillScreen).
        setOwn("T3D_REST_REPORT", work.path());
        server = std::make_unique<Xvfb>();
    }
    ~AppSession()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    static bool toolsPresent() { return haveProgram("Xvfb") && haveProgram("xdotool"); }
    bool displayReady()
    {
        makeCurrent();
        const bool ready = server && server->ready();
        makeCurrent();
        return ready;
    }

    void setEnv(const std::string& name, const std::string& value) { setOwn(name, value); }
    // The application started from now on may write files of at most `bytes` (a shell's
    // "ulimit -f"); the printer agent and slicing engine it starts inherit the limit.
    void limitFileSize(rlim_t bytes) { fileSizeLimit = bytes; }
    // Room again for the running application: its limit is lifted, and later starts have none.
    bool liftFileSizeLimit()
    {
        fileSizeLimit.reset();
        return pid > 0 && t3dtest::liftFileSizeLimit(pid);
    }

    // Makes this session's home, settings and X display the process's again. Two sessions side
    // by side (two devices of one account) share the test's environment: whichever session acts
    // next sets its own first, so that the application it starts, xdotool and screen grabs reach
    // its display. The session's methods do it themselves; a test calls it before it runs
    // xdotool or grabs the screen on its own.
    void makeCurrent() const
    {
        for (const auto& [name, value] : own) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (server && !server->display().empty())
            setenv("DISPLAY", server->display().c_str(), 1);
    }

    const std::string& homeFolder() const { return home.home(); }
    std::string userFolder() const { return home.home() + "/cfg/Corvantis/Tarnivell 3D"; }
    std::string sharedFolder() const { return home.home() + "/data/com.corvantis.tarnivelle3d"; }
    std::string documentsFolder() const { return home.home() + "/Documents"; }
    std::string agentRequestsPath() const { return work.file("agent-requests.log"); }
    int agentPort() const { return agentPort_; }
    // Whether something listens on the printer agent's port: the agent lives.
    bool agentListening() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(agentPort_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }
    // A scratch folder for the test's own files (inputs, save targets).
    const TempDir& scratch() const { return work; }

    // The first-start questions as answered by a user who has run the application before: the
    // usage-data question answered (not taking part), the licence agreed to, the slide show seen,
    // no update check due.
    void seedFirstStartAnswers(bool libraryPanelOpen = false)
    {
        t3dtest::seedFirstStartAnswers(userFolder(), sharedFolder(), libraryPanelOpen);
    }

    // The answers the file dialogs of the next run give, in order ("ok:<path>", "cancel", ...).
    void answerDialogs(const std::vector<std::string>& answers)
    {
        std::string text;
        for (const auto& a : answers)
            text += a + "\n";
        work.write("dialog-answers.txt", text);
    }

    // Starts the application with the arguments after the program's own and waits until its
    // main window is shown and drawn.
    bool start(const std::vector<std::string>& arguments = {}, bool waitForMainWindow = true)
    {
        const std::vector<std::string> words = commandLine(arguments);
        // On a loaded machine the private X server has been seen to refuse the application's
        // first connection although it answered just before: the application then ends at once.
        // That is the test's display failing, not the application: a fresh server gets it.
        for (int attempt = 0;; ++attempt) {
            makeCurrent();
            log = std::make_unique<LogWatch>(sharedFolder() + "/log.txt");
            // A log left by an earlier run of this home would answer the waits at once.
            std::remove((sharedFolder() + "/log.txt").c_str());
            pid = fileSizeLimit ? spawnWithFileSizeLimit(words, *fileSizeLimit) : spawnProgram(words);
            if (pid <= 0)
                return false;
            if (!reachedDisplay() && attempt < 2 && server && server->restart())
                continue;
            break;
        }
        if (pid <= 0)
            return false;
        if (!waitForMainWindow)
            return true;
        return waitForLog("Main window shown", 90000) && waitForDrawnWindow();
    }

    // A second copy of the application in the same home, as a user who starts it again while it
    // runs; its process id (the test ends it). It writes the same log file as the first copy.
    pid_t startAnotherCopy(const std::vector<std::string>& arguments = {})
    {
        makeCurrent();
        return spawnProgram(commandLine(arguments));
    }

    pid_t process() const { return pid; }
    bool running()
    {
        if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) == 0)
            return pid > 0;
        // Ended and reaped: its number may go to another process and is never signalled again.
        pid = -1;
        return false;
    }

    bool waitForLog(const std::string& line, int budgetMs = 60000) { return log->waitFor(line, pid, budgetMs); }
    bool waitForLogPrefix(const std::string& prefix, int budgetMs = 60000, int fromLine = 0)
    {
        return log->waitForPrefix(prefix, pid, budgetMs, fromLine);
    }
    std::string logText()
    {
        if (!log)
            return {};
        log->poll();
        return log->all();
    }
    LogWatch& logWatch() { return *log; }

    // Where the main window is, from the X server.
    WindowBox mainWindow() const { return window(kTitle); }
    // Where the shown window with this title is; width 0 while there is none.
    WindowBox window(const std::string& title) const
    {
        makeCurrent();
        return boxOf(runTool({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$", "getwindowgeometry", "--shell" }));
    }

    // The shown windows with their titles, as the X server lists them.
    std::vector<std::pair<std::string, WindowBox>> visibleWindows() const
    {
        makeCurrent();
        std::vector<std::pair<std::string, WindowBox>> found;
        const std::string ids = runTool({ "xdotool", "search", "--onlyvisible", "--name", "" });
        for (size_t start = 0, end; (end = ids.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string id = ids.substr(start, end - start);
            found.push_back({ xdisplay::windowName(id).value_or(std::string()), windowBox(id) });
        }
        return found;
    }

    // The title of the window the pointer is over, as the X server sees it: the one a click
    // there reaches. Empty over the bare screen.
    std::string windowUnderPointer() const
    {
        makeCurrent();
        const std::string id = xdisplay::windowUnderPointer();
        return id.empty() ? std::string() : xdisplay::windowName(id).value_or(std::string());
    }

    // Waits until the window with this title is shown and painted (mostly light, as every window
    // of the light theme is); its place, or width 0 when it did not come.
    WindowBox waitForPaintedWindow(const std::string& title, int budgetMs = 30000)
    {
        WindowBox box;
        const bool painted = waitUntil(
            [&] {
                box = window(title);
                if (box.w <= 0)
                    return false;
                const ScreenImage shot = ScreenImage::grab();
                return shot.count(box.x, box.y, box.x + box.w, box.y + box.h, [](const auto& p) { return p[0] + p[1] + p[2] > 600; })
                    > box.w * box.h * 7 / 10;
            },
            budgetMs, 100);
        return painted ? box : WindowBox {};
    }

    // Waits until the window with this title is shown and its own picture is on the screen: mostly
    // light, and unlike what the screen showed there before it opened (`before`, grabbed while
    // nothing moved). A window mapped but never drawn shows the old pixels, which the light main
    // window behind it would pass as painted. Its place, or width 0 when it did not come.
    WindowBox waitForWindowPaintedOver(const std::string& title, const ScreenImage& before, int budgetMs = 30000)
    {
        WindowBox box;
        const bool painted = waitUntil(
            [&] {
                box = window(title);
                if (box.w <= 0)
                    return false;
                const ScreenImage shot = ScreenImage::grab();
                const int area = box.w * box.h;
                const int light = shot.count(box.x, box.y, box.x + box.w, box.y + box.h,
                                             [](const auto& p) { return p[0] + p[1] + p[2] > 600; });
                int changed = 0;
                for (int y = box.y; y < box.y + box.h; ++y)
                    for (int x = box.x; x < box.x + box.w; ++x)
                        changed += shot.at(x, y) != before.at(x, y) ? 1 : 0;
                return light > area * 7 / 10 && changed > area / 4;
            },
            budgetMs, 100);
        return painted ? box : WindowBox {};
    }

    // Waits until the main window's menu bar and 3D view have been painted.
    bool waitForDrawnWindow(int budgetMs = 30000)
    {
        return waitUntil(
            [this] {
                WindowBox box = mainWindow();
                if (box.w <= 0)
                    return false;
                ScreenImage shot = ScreenImage::grab();
                auto light = [](const ScreenImage::Rgb& p) { return p[0] + p[1] + p[2] > 600; };
                auto black = [](const ScreenImage::Rgb& p) { return p[0] + p[1] + p[2] < 30; };
                return shot.count(box.x, box.y, box.x + box.w, box.y + 20, light) > box.w * 10
                    && shot.count(box.x, box.y, box.x + box.w, box.y + box.h, black) < box.w * box.h / 100;
            },
            budgetMs, 100);
    }

    // Gives the main window the keyboard, then types the key combination (xdotool's names).
    void key(const std::string& combination)
    {
        focusMainWindow();
        xdotool({ "key", combination });
    }
    void focusMainWindow()
    {
        makeCurrent();
        xdotool({ "search", "--onlyvisible", "--name", std::string("^") + kTitle + "$", "windowfocus", "--sync" });
    }
    // Types into the window that has the keyboard from inside this process, with no tool started:
    // for measurements that time the application from the key on. False when a key is not in
    // the server's keymap.
    bool typeKeys(const std::string& combination)
    {
        makeCurrent();
        return xdisplay::keyCombination(combination);
    }
    void moveTo(int x, int y)
    {
        makeCurrent();
        xdisplay::movePointer(x, y);
    }
    // A click as a hand makes it: the pointer arrives, rests, and the button goes down and up.
    void click(int x, int y)
    {
        moveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        xdisplay::pointerButton(1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xdisplay::pointerButton(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    // A click at a place inside the shown window with this title, from the top-left corner of
    // its drawing: a window manager's frame does not move it. False when no such window is shown.
    bool clickIn(const std::string& title, int x, int y) { return clickInWindow(windowId(title), x, y); }
    // The X id of the shown window with this title (of that process alone, when given); empty
    // while there is none.
    std::string windowId(const std::string& title, pid_t process = 0) const
    {
        makeCurrent();
        std::vector<std::string> words { "xdotool", "search", "--onlyvisible" };
        // xdotool takes a window matching any one of its conditions unless told to match all: the
        // other copy's window of the same title would do, and it is often listed first.
        if (process > 0)
            words.insert(words.end(), { "--all", "--pid", std::to_string(process) });
        words.insert(words.end(), { "--name", "^" + title + "$" });
        const std::string ids = runTool(words);
        return ids.substr(0, ids.find('\n'));
    }
    // Where the window with this X id is; width 0 when there is none.
    WindowBox windowBox(const std::string& id) const
    {
        if (id.empty())
            return {};
        makeCurrent();
        const std::optional<xdisplay::Place> place = xdisplay::windowPlace(id);
        return place ? WindowBox { place->x, place->y, place->w, place->h } : WindowBox {};
    }
    // A click at a place inside the window with this X id, from its drawing's top-left corner.
    bool clickInWindow(const std::string& id, int x, int y)
    {
        if (id.empty())
            return false;
        makeCurrent();
        if (!xdisplay::movePointerInWindow(id, x, y))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        xdisplay::pointerButton(1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xdisplay::pointerButton(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        return true;
    }
    // Presses at from, moves in steps to to and lets go: a drag the 3D view sees frame by frame.
    void drag(int fromX, int fromY, int toX, int toY, int steps = 12)
    {
        moveTo(fromX, fromY);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xdisplay::pointerButton(1, true);
        for (int step = 1; step <= steps; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            moveTo(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xdisplay::pointerButton(1, false);
    }

    // Saves the screen as test-output/<suite>/<name>.png; its path, empty when it failed.
    std::string screenshot(const std::string& name)
    {
        makeCurrent();
        const std::string path = sui::testkit::outputDir(suite) + "/" + name + ".png";
        return screenshotDisplay(path) ? path : std::string();
    }

    // Waits until the screen stops changing (two grabs alike) while the application rests, so a
    // screenshot or a pixel test sees the frame the last action produced. The application's rest
    // report reads the same "rest" line after each grab: it drew nothing between them, however
    // long a frame takes on a loaded machine (two grabs alike alone may fall inside one slow
    // frame of a glide). An application that writes no report (none started, or gone) is judged
    // by the grabs alone.
    bool waitForStillScreen(int budgetMs = 10000)
    {
        makeCurrent();
        ScreenImage last = ScreenImage::grab();
        std::optional<std::string> lastRest = restReport();
        const bool still = waitUntil(
            [&] {
                ScreenImage now = ScreenImage::grab();
                const std::optional<std::string> rest = restReport();
                const bool resting = !rest || (rest == lastRest && rest->rfind("rest ", 0) == 0);
                const bool same = sameAs(now, last) && resting;
                last = std::move(now);
                lastRest = rest;
                return same;
            },
            budgetMs, 250);
        if (!still)
            std::fprintf(stderr, "The screen was not still within %d ms; the application's rest report: %s\n", budgetMs,
                         lastRest ? (lastRest->empty() ? "(none yet)" : lastRest->c_str()) : "(not written)");
        return still;
    }

    // The running application's rest report: "rest <frames>" or "busy <frames>", empty before its
    // first rest; none when it writes none.
    std::optional<std::string> restReport() const
    {
        if (pid <= 0)
            return std::nullopt;
        const std::string path = work.file("rest-" + std::to_string(pid));
        if (access(path.c_str(), F_OK) != 0)
            return std::nullopt;
        std::string text = TempDir::read(path);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // A close request as the desktop sends it; the exit status, or -1 when it had to be killed.
    int quit(int budgetMs = 60000)
    {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        const int status = waitForExit(pid, budgetMs);
        pid = -1;
        return status;
    }
    // The X server goes away under the application, as when a remote session drops.
    void endDisplay()
    {
        if (server)
            server->end();
    }
    // The power cut: no shutdown at all.
    void killHard()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // Every request the stand-in agent received, one line each.
    std::vector<std::string> agentRequests() const
    {
        std::vector<std::string> lines;
        const std::string text = TempDir::read(agentRequestsPath());
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // Tells the stand-in agent what to do from now on (its control file's JSON, see
    // tools/printer-agent/AgentControl.h), e.g. {"speed":0.01} to hold a job at its start. The
    // file is replaced whole, so the agent never reads half of it.
    void agentControl(const std::string& json)
    {
        work.write("agent-control.json.new", json);
        std::rename(work.file("agent-control.json.new").c_str(), work.file("agent-control.json").c_str());
    }

    // The stand-in agent's answer to a status request, asked on our own connection: what the
    // printer reports, not what the application makes of it. Empty when the agent does not answer.
    std::string agentStatus() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(agentPort_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        timeval limit { 5, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string frame = agentframe::encodeFrame(R"({"command":"kovoprops"})");
            if (::send(fd, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size())) {
                char buffer[4096];
                for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                    reply.append(buffer, static_cast<size_t>(got));
            }
        }
        ::close(fd);
        return reply.size() > agentframe::kHeaderSize ? reply.substr(agentframe::kHeaderSize) : std::string();
    }
    // How many requests of this command ("kovoprops", "kovostart", ...) the agent has received.
    int agentRequestCount(const std::string& command) const
    {
        const std::string field = "\"command\":\"" + command + "\"";
        const std::vector<std::string> lines = agentRequests();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(field) != std::string::npos; }));
    }

private:
    // Whether the application started took its display: false when it logged that its video
    // could not start (and ended), true once its start-up passed that step.
    bool reachedDisplay()
    {
        bool failed = false;
        bool ended = false;
        waitUntil(
            [&] {
                log->poll();
                failed = log->indexOfPrefix("Unable to initialize SDL:") >= 0;
                if (failed || log->indexOfPrefix("Start-up step \"SDL\"") >= 0)
                    return true;
                ended = waitpid(pid, nullptr, WNOHANG) == pid;
                return ended;
            },
            90000);
        if (!failed)
            return true;
        if (!ended)
            waitForExit(pid, 10000);
        pid = -1;
        return false;
    }

    static std::vector<std::string> commandLine(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words { binaryDir() + "/app/tarnivell3d", "-l", "-d", binaryDir() + "/resources" };
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }
    // A window's place from xdotool's "getwindowgeometry --shell" answer.
    static WindowBox boxOf(const std::string& geometry)
    {
        auto field = [&geometry](const std::string& name) {
            const size_t at = geometry.find(name + "=");
            return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
        };
        return { field("X"), field("Y"), field("WIDTH"), field("HEIGHT") };
    }
    static bool sameAs(const ScreenImage& a, const ScreenImage& b)
    {
        if (a.width != b.width || a.height != b.height)
            return false;
        for (int y = 0; y < a.height; y += 2)
            for (int x = 0; x < a.width; x += 2)
                if (a.at(x, y) != b.at(x, y))
                    return false;
        return true;
    }
    static void writeFile(const std::string& path, const std::string& text) { writeTextFile(path, text); }
    void setOwn(const std::string& name, const std::string& value)
    {
        env.set(name, value);
        own[name] = value;
    }

    std::string suite;
    int agentPort_ { printingtest::freePort() };
    IsolatedHome home;
    TempDir work;
    ScopedEnv env;
    std::map<std::string, std::optional<std::string>> own;
    std::unique_ptr<Xvfb> server;
    std::unique_ptr<LogWatch> log;
    pid_t pid { -1 };
    std::optional<rlim_t> fileSizeLimit;
};

}  // namespace t3dtest
