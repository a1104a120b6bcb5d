#include "sui/platform/WmUtils.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <SDL_log.h>
#include <SDL_syswm.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace sui::wmutils {

namespace {

struct Observer {
    void (*callback)() { nullptr };
    SDL_Window* window { nullptr };
};

std::unique_ptr<Observer> g_observer;

// What a lost display runs before Xlib's own handler ends the process.
std::function<void()> g_lastWords;
XIOErrorHandler g_xlibOnLoss = nullptr;

int displayLost(Display* display)
{
    // Xlib may meet the loss again while the last words run (another call on the dead
    // connection): only the first runs them.
    static std::atomic<bool> once { false };
    if (!once.exchange(true)) {
        SDL_Log("The connection to the display was lost: the run ends");
        if (g_lastWords)
            g_lastWords();
    }
    // Xlib's handler reports the loss and exits; a handler that returns is made to exit too.
    return g_xlibOnLoss ? g_xlibOnLoss(display) : 0;
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The active XKB layout of the X server, such as "us" or "kr"; empty without X.
std::string activeXkbLayout()
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return {};
    Atom rules = XInternAtom(display.get(), "_XKB_RULES_NAMES", True);
    if (rules == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), rules, 0, 1024, False, XA_STRING,
            &type, &format, &count, &after, &data) != Success || !data)
        return {};
    // rules, model, layout, variant, options: zero-separated.
    std::vector<std::string> fields;
    std::string current;
    for (unsigned long i = 0; i < count; ++i) {
        if (data[i] == 0) {
            fields.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    fields.push_back(current);
    XFree(data);
    if (fields.size() < 3)
        return {};
    XkbStateRec state {};
    unsigned group = XkbGetState(display.get(), XkbUseCoreKbd, &state) == Success ? state.group : 0;
    std::string layouts = fields[2];
    for (unsigned g = 0; g < group; ++g) {
        size_t comma = layouts.find(',');
        if (comma == std::string::npos)
            break;
        layouts.erase(0, comma + 1);
    }
    return layouts.substr(0, layouts.find(','));
}

}  // namespace

bool GetWindowsFrame(SDL_Window* window, int* x, int* y, int* width, int* height)
{
    int fx = 0, fy = 0, fw = 0, fh = 0;
    if (window) {
        int top = 0, left = 0, bottom = 0, right = 0;
        // Without a window manager there are no decorations and SDL reports an error: zeros.
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        SDL_GetWindowPosition(window, &fx, &fy);
        SDL_GetWindowSize(window, &fw, &fh);
        fx -= left;
        fy -= top;
        fw += left + right;
        fh += top + bottom;
    }
    if (x)
        *x = fx;
    if (y)
        *y = fy;
    if (width)
        *width = fw;
    if (height)
        *height = fh;
    return true;
}

int XEventConnection(bool* queued)
{
    *queued = false;
    // Every SDL window shares SDL's one display connection; the GL window is there while anything is.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window)
        return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return -1;
    // Events can wait where the socket no longer shows them: GL's client library talks to the
    // server over this connection's XCB side and takes in whatever events come with its replies
    // (the window manager's Expose of a window just mapped, arriving while the window's first frame
    // is swapped), and they stay in XCB's queue, out of Xlib's count of events already read. A
    // rest on the socket would then wait for the next input. Reading what is there, which never
    // blocks, brings them into Xlib's queue, where SDL's pump takes them.
    *queued = XEventsQueued(info.info.x11.display, QueuedAfterReading) > 0;
    return ConnectionNumber(info.info.x11.display);
}

void OnDisplayLost(std::function<void()> lastWords)
{
    g_lastWords = std::move(lastWords);
    XIOErrorHandler previous = XSetIOErrorHandler(&displayLost);
    if (previous != &displayLost)
        g_xlibOnLoss = previous;
}

void WaitForWindowSystem(SDL_Window* window)
{
    if (!window)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    XSync(info.info.x11.display, False);
}

void DiscardWaitingInput()
{
    // A round trip first: what the server sent before now is then read by the next pump.
    if (SDL_Window* window = SDL_GL_GetCurrentWindow())
        WaitForWindowSystem(window);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_FlushEvent(SDL_TEXTEDITING_EXT);
    SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL);
}

bool GetRelativeCursorPosition(SDL_Window* window, int* x, int* y)
{
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (window)
        SDL_GetWindowPosition(window, &wx, &wy);
    if (x)
        *x = gx - wx;
    if (y)
        *y = gy - wy;
    return true;
}

std::string languageOfLayout(const std::string& layoutId)
{
    static const std::array<std::pair<const char*, const char*>, 4> table { {
        { "jp", "jp" },
        { "kr", "ko" },
        { "cn", "chs" },
        { "tw", "cht" },
    } };
    for (const auto& [marker, code] : table)
        if (layoutId.rfind(marker, 0) == 0)
            return code;
    return "en";
}

std::string GetInputLanguage()
{
    return languageOfLayout(activeXkbLayout());
}

void SetInputLanguageChangeCallback(SDL_Window* window, void (*callback)())
{
    if (!callback) {
        if (!g_observer || (window && window != g_observer->window))
            return;
        g_observer.reset();
        return;
    }
    if (!g_observer)
        g_observer = std::make_unique<Observer>();
    g_observer->callback = callback;
    g_observer->window = window;
}

void KeymapChanged()
{
    if (g_observer && g_observer->callback && g_observer->window
        && SDL_GetKeyboardFocus() == g_observer->window)
        g_observer->callback();
}

bool HasInputFocus(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(info.info.x11.display, &focus, &revert);
    return focus != None && focus == info.info.x11.window;
}

void WindowWillClose(SDL_Window* window)
{
    if (g_observer && g_observer->window == window)
        g_observer->window = nullptr;
}

}  // namespace sui::wmutils
