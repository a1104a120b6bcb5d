/*
 * Asks an X server about windows, sends it made-up pointer and key input, and checks that a window
 * manager is at work. Window ids travel as decimal text: `windowUnderPointer` gives one out, and
 * the functions that take an id parse it back. Each public function opens its own connection to
 * the display the environment names at that moment, and closing it also delivers what was queued.
 * An unreachable display or an unreadable id comes back as an empty or false answer.
 */
#include "tests/support/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace t3dtest::xdisplay {

namespace {

// One connection per question: tests change the display between servers, and a server that has
// ended must not leave a broken connection behind. Errors about windows that have gone in the
// meantime are answered as "gone", never by ending the test.
class Connection {
public:
    Connection() : display(XOpenDisplay(nullptr))
    {
        // Xlib has one error handler for the whole process, not one per connection, so the earlier
        // one is kept to be put back. The default handler would end the program on the first
        // error.
        if (display)
            previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Connection()
    {
        if (!display)
            return;
        // Sends what is still queued, such as the input events below, and waits until the server
        // has handled it. Errors from those requests thus arrive while the quiet handler is still
        // in place, so this must come before the handler is restored.
        XSync(display, False);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Null when no server could be reached; each user of the class tests it before any other call.
    Display* display;

private:
    int (*previous)(Display*, XErrorEvent*) { nullptr };
};

bool parseId(const std::string& text, Window& id)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // The whole text has to be a decimal number: "0x1a" stops at the x and is turned down.
    if (text.empty() || !end || *end != '\0')
        return false;
    id = static_cast<Window>(value);
    return true;
}

std::optional<std::string> textProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 16384 bytes of a property are read; the rest of a
    // longer one is cut off.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    // A property that is absent or of another type ends here, and `owned` frees whatever buffer
    // Xlib handed out.
    if (actualType != type || format != 8)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), count);
}

bool hasProperty(Display* display, Window window, Atom property)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for zero units of data, since the type alone tells: it stays None, which is 0, when the
    // window has no such property.
    if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &actualType, &format, &count, &after, &data)
        != Success)
        return false;
    if (data)
        XFree(data);
    return actualType != 0;
}

// The application's window inside what the pointer found: a window manager puts each top-level
// window in a frame of its own, and the window inside that carries WM_STATE. Without a window
// manager nothing carries it, and the window found is the application's own.
Window clientWindow(Display* display, Window top, Atom wmState, int depth = 0)
{
    if (hasProperty(display, top, wmState))
        return top;
    // Bounds the walk down the tree: windows at depth 9 are still tested for the property, but
    // their children are not.
    if (depth > 8)
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count))
        return 0;
    std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
    // Top of the stacking order first: the child a person sees.
    for (unsigned int i = count; i-- > 0;)
        if (Window found = clientWindow(display, children[i], wmState, depth + 1))
            return found;
    return 0;
}

}  // namespace

std::optional<std::string> windowName(const std::string& id)
{
    Window window = 0;
    Connection x;
    if (!x.display || !parseId(id, window))
        return std::nullopt;
    const Atom utf8 = XInternAtom(x.display, "UTF8_STRING", False);
    if (auto name = textProperty(x.display, window, XInternAtom(x.display, "_NET_WM_NAME", False), utf8))
        return name;
    // The older property is the fallback for windows that set no UTF-8 name.
    if (auto name = textProperty(x.display, window, XA_WM_NAME, XA_STRING))
        return name;
    // Neither name was found, which is true both of a nameless window and of one that has gone.
    // Only the first still has attributes, and it gets an empty name instead of nothing.
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(x.display, window, &attributes))
        return std::nullopt;
    return std::string();
}

std::optional<Place> windowPlace(const std::string& id)
{
    Window window = 0;
    Connection x;
    if (!x.display || !parseId(id, window))
        return std::nullopt;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(x.display, window, &attributes))
        return std::nullopt;
    // The attributes place a window inside its parent; a window manager's frame is that parent,
    // so the place on the screen is the inside's top-left corner taken to the root.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x.display, window, &root, &parent, &children, &count))
        return std::nullopt;
    if (children)
        XFree(children);
    Place place { attributes.x, attributes.y, attributes.width, attributes.height };
    // For a window at 1,20 inside a borderless frame at 100,50 the attributes say 1,20, and the
    // translation gives 101,70. A direct child of the root already has root coordinates.
    if (parent != attributes.root) {
        Window child = 0;
        if (!XTranslateCoordinates(x.display, window, attributes.root, 0, 0, &place.x, &place.y, &child))
            return std::nullopt;
    }
    return place;
}

std::string windowUnderPointer()
{
    Connection x;
    if (!x.display)
        return std::string();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // `child` is the root's direct child below the pointer, and 0 over the bare background.
    if (!XQueryPointer(x.display, DefaultRootWindow(x.display), &root, &child, &rootX, &rootY, &winX, &winY, &mask) || !child)
        return std::string();
    const Window client = clientWindow(x.display, child, XInternAtom(x.display, "WM_STATE", False));
    // Without a WM_STATE anywhere in that subtree the root's child itself is the answer.
    return std::to_string(client ? client : child);
}

bool movePointer(int x, int y)
{
    Connection connection;
    if (!connection.display)
        return false;
    // Only queued here; the connection's destructor sends it. True therefore means the request was
    // made, not that the pointer has arrived.
    XTestFakeMotionEvent(connection.display, DefaultScreen(connection.display), x, y, CurrentTime);
    return true;
}

bool movePointerInWindow(const std::string& id, int x, int y)
{
    Window window = 0;
    Connection connection;
    if (!connection.display || !parseId(id, window))
        return false;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(connection.display, window, &attributes))
        return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(connection.display, window, attributes.root, x, y, &rootX, &rootY, &child))
        return false;
    // Uses the screen the window is on, because the root coordinates were worked out against that
    // screen's root.
    XTestFakeMotionEvent(connection.display, XScreenNumberOfScreen(attributes.screen), rootX, rootY, CurrentTime);
    return true;
}

bool keyCombination(const std::string& combination)
{
    Connection connection;
    if (!connection.display)
        return false;
    // xdotool's short names for the modifiers; any other word is a key symbol's own name.
    auto symbolOf = [](const std::string& word) -> KeySym {
        if (word == "ctrl")
            return XK_Control_L;
        if (word == "shift")
            return XK_Shift_L;
        if (word == "alt")
            return XK_Alt_L;
        if (word == "super")
            return XK_Super_L;
        return XStringToKeysym(word.c_str());
    };
    // All words are turned into key codes before the first press, so an unknown word returns false
    // with no key left held down.
    std::vector<KeyCode> codes;
    for (size_t at = 0; at <= combination.size();) {
        // "ctrl+s" gives "ctrl" from 0 to 4 and "s" from 5 to 6, then `at` is 7 and the loop ends.
        // An empty word, as after a trailing '+', names no key and fails the call.
        const size_t end = std::min(combination.find('+', at), combination.size());
        const KeySym symbol = symbolOf(combination.substr(at, end - at));
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(connection.display, symbol);
        if (code == 0)
            return false;
        codes.push_back(code);
        at = end + 1;
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(connection.display, code, True, CurrentTime);
    // Released in reverse, so the modifiers pressed first stay down until the last key is up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(connection.display, *it, False, CurrentTime);
    return true;
}

bool pointerButton(int button, bool down)
{
    Connection connection;
    if (!connection.display)
        return false;
    // Press and release are separate calls, so a caller can move the pointer in between to drag.
    XTestFakeButtonEvent(connection.display, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
    return true;
}

bool waitForWindowManager(int budgetMs, std::string& problem)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers both the wait for the announcement and the wait for the probe window.
    const auto until = Clock::now() + std::chrono::milliseconds(budgetMs);
    Connection x;
    if (!x.display) {
        problem = "the display cannot be reached";
        return false;
    }
    Display* display = x.display;
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    while (!hasProperty(display, root, check)) {
        if (Clock::now() >= until) {
            problem = "no window manager announced itself on the root window";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Mapped only now that the window manager takes the requests to map: one mapped before would
    // be taken up while it starts, which proves nothing about its loop.
    XSetWindowAttributes attributes {};
    // The value mask is 0, so nothing in `attributes` is applied. In particular override-redirect
    // stays off, and the request to map goes through the window manager.
    const Window probe = XCreateWindow(display, root, 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       0, &attributes);
    XStoreName(display, probe, "window manager probe");
    XMapWindow(display, probe);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const Atom nudge = XInternAtom(display, "_T3D_WINDOW_MANAGER_NUDGE", False);
    bool managed = false;
    for (long touches = 0;; ++touches) {
        XWindowAttributes now {};
        // Being viewable is not enough, as a window gets that without any window manager; WM_STATE
        // is what the manager adds.
        managed = XGetWindowAttributes(display, probe, &now) && now.map_state == IsViewable
            && hasProperty(display, probe, wmState);
        // Tested after the look at the window, so the probe is checked at least once even when the
        // first wait used up the budget.
        if (managed || Clock::now() >= until)
            break;
        // Changing a root property sends an event to clients that listen for such changes, which
        // gives a sleeping window manager loop a reason to wake. Xlib takes 32-bit items as an
        // array of long, hence the type of `touches`.
        XChangeProperty(display, root, nudge, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&touches), 1);
        // Without this the change would sit in the output buffer during the sleep.
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The probe and the property are removed on success and on timeout alike, so neither stays
    // behind on the test's display.
    XDestroyWindow(display, probe);
    XDeleteProperty(display, root, nudge);
    if (!managed)
        problem = "the window manager announced itself but did not manage a window mapped after";
    return managed;
}

}  // namespace t3dtest::xdisplay
