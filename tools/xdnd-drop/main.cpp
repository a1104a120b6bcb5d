// Drops files on an X window as a file manager does, over the X drag-and-drop protocol
// (version 5): enter, a position at the pointer's place, the drop, the file list handed over as
// "text/uri-list" through the selection, and the target's "finished". The end-to-end tests use it
// to drop onto the application under a private X server, where no person drags anything.
//
// Usage: xdnd-drop WINDOW-ID FILE...   (exit status 0 when the target accepted and finished)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kVersion = 5;
constexpr int kTimeoutMs = 20000;

struct Atoms {
    Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)), enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)), status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)), finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)), actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False))
    {
    }
};

// A path as a file URI: bytes outside the unreserved set and '/' are percent-encoded.
std::string fileUri(const std::string& path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

void send(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

// Answers a request for the dropped list; other selections are refused.
void answer(Display* d, const Atoms& atoms, const XSelectionRequestEvent& request, const std::string& list)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.selection == atoms.selection && request.target == atoms.uriList) {
        const Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        reply.xselection.property = property;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xdnd-drop WINDOW-ID FILE...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xdnd-drop: no X display\n");
        return 2;
    }
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    std::string list;
    for (int i = 2; i < argc; ++i)
        list += fileUri(argv[i]) + "\r\n";
    const Atoms atoms(d);
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atoms.selection, source, CurrentTime);

    // The drop happens where the pointer is, as when a person lets go of the files there.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    send(d, target, atoms.enter, long(source), kVersion << 24, long(atoms.uriList), 0, 0);
    send(d, target, atoms.position, long(source), 0, (long(rootX) << 16) | (rootY & 0xFFFF), CurrentTime,
         long(atoms.actionCopy));

    enum class Stage { Positioned, Dropped, Finished } stage = Stage::Positioned;
    bool accepted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (stage != Stage::Finished && std::chrono::steady_clock::now() < end) {
        if (!XPending(d)) {
            // Wait on the connection for the next event, a tenth of a second at most.
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(d), &fds);
            timeval tenth { 0, 100000 };
            select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tenth);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
            answer(d, atoms, e.xselectionrequest, list);
        } else if (e.type == ClientMessage && e.xclient.message_type == atoms.status && stage == Stage::Positioned) {
            accepted = (e.xclient.data.l[1] & 1) != 0;
            if (!accepted)
                break;
            send(d, target, atoms.drop, long(source), 0, CurrentTime, 0, 0);
            stage = Stage::Dropped;
        } else if (e.type == ClientMessage && e.xclient.message_type == atoms.finished) {
            stage = Stage::Finished;
        }
    }
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    if (stage != Stage::Finished) {
        std::fprintf(stderr, "xdnd-drop: the window %s\n", accepted ? "did not finish the drop" : "refused the drop");
        return 1;
    }
    return 0;
}
