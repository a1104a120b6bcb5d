#include "graphics/SDLwindow.h"

#include <SDL_image.h>
#include <SDL_syswm.h>

#include "graphics/GlContext.h"
#include "graphics/gl.h"

SDL_GLContext SDLwindow::s_GLcontext = nullptr;

namespace {

bool g_shareGlContext = true;
SDL_Window* g_sharedGlContextOwner = nullptr;
// SDL unloads the GL driver (and with EGL ends every context) when its last GL window goes, so
// the shared context holds a reference of its own on the driver for as long as it lives.
bool g_holdsGlDriver = false;

void holdGlDriver()
{
    if (g_holdsGlDriver)
        return;
    if (SDL_GL_LoadLibrary(nullptr) == 0)
        g_holdsGlDriver = true;
    else
        SDL_Log("Cannot load the GL driver: %s", SDL_GetError());
}

void releaseGlDriver()
{
    if (!g_holdsGlDriver)
        return;
    g_holdsGlDriver = false;
    SDL_GL_UnloadLibrary();
}

void destroyOwnerWindow()
{
    if (g_sharedGlContextOwner) {
        SDL_DestroyWindow(g_sharedGlContextOwner);
        g_sharedGlContextOwner = nullptr;
    }
}

}  // namespace

SDL_Window* SDLwindow::sharedContextOwner() { return g_sharedGlContextOwner; }

SDLwindow::~SDLwindow() { destroy(); }

void SDLwindow::destroy()
{
    if (m_ownContext) {
        SDL_GL_MakeCurrent(m_window, nullptr);
        gfx::noteGlContextEnding(m_ownContext);
        SDL_GL_DeleteContext(m_ownContext);
        m_ownContext = nullptr;
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    m_windowId = 0;
    m_width = 0;
    m_height = 0;
    m_mouseFocus = false;
    m_keyboardFocus = false;
    m_minimised = false;
}

bool SDLwindow::init(const char* title, int width, int height, unsigned int flags, const char* iconPath)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("Unable to initialize SDL");
        return false;
    }
    destroy();  // a second init replaces the window instead of leaking it
    destroyOwnerWindow();
    // Every window draws with GL, whatever flags the screen was configured with.
    flags |= SDL_WINDOW_OPENGL;
    m_window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                flags);
    m_hidden = (flags & SDL_WINDOW_HIDDEN) != 0;
    m_minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    if (!m_window) {
        SDL_Log("%s", SDL_GetError());
        return false;
    }
    m_windowId = SDL_GetWindowID(m_window);
    m_mouseFocus = true;
    m_keyboardFocus = true;
    readDrawableSize();
    SDL_GetDesktopDisplayMode(0, &m_desktopMode);
    if (!chooseContext()) {
        destroy();
        return false;
    }
    glLoadIdentity();
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    if (iconPath && *iconPath) {
        if (SDL_Surface* icon = IMG_Load(iconPath)) {
            SDL_SetWindowIcon(m_window, icon);
            SDL_FreeSurface(icon);
        }
    }
    return true;
}

// Leaves the window's context current, so the GL defaults reach the context it draws with.
bool SDLwindow::chooseContext()
{
    if (!g_shareGlContext) {
        m_ownContext = SDL_GL_CreateContext(m_window);
        if (!m_ownContext) {
            SDL_Log("Cannot create a GL context for the window: %s", SDL_GetError());
            return false;
        }
        return true;
    }
    if (!s_GLcontext) {
        holdGlDriver();
        s_GLcontext = SDL_GL_CreateContext(m_window);
        if (!s_GLcontext) {
            releaseGlDriver();
            SDL_Log("Cannot create the shared GL context: %s", SDL_GetError());
            return false;
        }
        return true;
    }
    if (SDL_GL_MakeCurrent(m_window, s_GLcontext) != 0) {
        SDL_Log("Cannot use the shared GL context with the window: %s", SDL_GetError());
        return false;
    }
    return true;
}

void SDLwindow::setSharedGlContext(bool on)
{
    if (on) {
        if (!g_sharedGlContextOwner && !s_GLcontext) {
            holdGlDriver();
            g_sharedGlContextOwner = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!g_sharedGlContextOwner)
                SDL_Log("Cannot create the window of the shared GL context: %s", SDL_GetError());
            else if (!(s_GLcontext = SDL_GL_CreateContext(g_sharedGlContextOwner)))
                SDL_Log("Cannot create the shared GL context: %s", SDL_GetError());
            if (!s_GLcontext) {
                destroyOwnerWindow();
                releaseGlDriver();
            }
        }
    } else {
        if (s_GLcontext) {
            if (g_sharedGlContextOwner)
                SDL_GL_MakeCurrent(g_sharedGlContextOwner, nullptr);
            else if (SDL_GL_GetCurrentContext() == s_GLcontext)
                SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
            gfx::noteGlContextEnding(s_GLcontext);
            SDL_GL_DeleteContext(s_GLcontext);
            s_GLcontext = nullptr;
        }
        destroyOwnerWindow();
        releaseGlDriver();
    }
    g_shareGlContext = on;
}

void SDLwindow::onEvent(const SDL_WindowEvent& e)
{
    switch (e.event) {
    // A window shown is no longer minimised either, as SDL's own flags say: the restore that
    // would say so comes only from a window manager's state change, which a window shown again
    // after it was hidden may never get (and without a window manager never does).
    case SDL_WINDOWEVENT_SHOWN:
        m_hidden = false;
        m_minimised = false;
        break;
    case SDL_WINDOWEVENT_HIDDEN: m_hidden = true; break;
    case SDL_WINDOWEVENT_MINIMIZED: m_minimised = true; break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: m_minimised = false; break;
    case SDL_WINDOWEVENT_ENTER: m_mouseFocus = true; break;
    case SDL_WINDOWEVENT_LEAVE: m_mouseFocus = false; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: m_keyboardFocus = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: m_keyboardFocus = false; break;
    default: break;
    }
}

void SDLwindow::readDrawableSize()
{
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
}

void SDLwindow::resize(int w, int h)
{
    if (!m_window)
        return;
    SDL_SetWindowSize(m_window, w, h);
    readDrawableSize();
}

void SDLwindow::maximise()
{
    if (!m_window)
        return;
    SDL_MaximizeWindow(m_window);
    readDrawableSize();
}

void SDLwindow::move(int x, int y)
{
    if (m_window)
        SDL_SetWindowPosition(m_window, x, y);
}

// The window's state follows at once, as SDL's own flags do: the event that says so comes only at
// the next pump, and until then a window just shown would count as hidden.
void SDLwindow::show()
{
    if (!m_window)
        return;
    SDL_ShowWindow(m_window);
    m_hidden = false;
    m_minimised = false;
}

void SDLwindow::hide()
{
    if (!m_window)
        return;
    SDL_HideWindow(m_window);
    m_hidden = true;
}

void SDLwindow::setCaption(std::string title)
{
    if (m_window)
        SDL_SetWindowTitle(m_window, title.c_str());
}

std::string SDLwindow::getSystemInfo() const
{
    static const char* const names[] = { "Unknown",    "Microsoft Windows(TM)", "X Window System", "DirectFB",
                                         "Apple OS X", "UIKit",                 "Wayland",         "Mir",
                                         "WinRT",      "Android",               "Vivante" };
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!m_window || !SDL_GetWindowWMInfo(m_window, &info)) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "Couldn't get window information: %s", SDL_GetError());
        return "Unknown";
    }
    const unsigned subsystem = unsigned(info.subsystem);
    const std::string name = subsystem < std::size(names) ? names[subsystem] : "Unknown";
    SDL_Log("This program is running SDL version %d.%d.%d on %s", info.version.major, info.version.minor,
            info.version.patch, name.c_str());
    return name;
}
