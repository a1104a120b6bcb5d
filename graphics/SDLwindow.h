#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

// The application's top-level window: one SDL window with an OpenGL drawable and either its own
// GL context or the one context shared by every window (textures and fonts made once serve all
// windows). The shared context is born on a hidden 1x1 window, which the first real window
// replaces. Created and destroyed on the main thread by its screen.
class SDLwindow {
public:
    SDLwindow() = default;
    ~SDLwindow();
    SDLwindow(const SDLwindow&) = delete;
    SDLwindow& operator=(const SDLwindow&) = delete;

    // Width and height in points; flags are SDL_WindowFlags (an OpenGL window in any case).
    bool init(const char* title, int width, int height, unsigned int flags, const char* iconPath);
    void destroy();

    static void setSharedGlContext(bool on);
    static SDL_GLContext s_GLcontext;
    // The hidden window holding the shared context until the first real window exists.
    static SDL_Window* sharedContextOwner();

    void onEvent(const SDL_WindowEvent& e);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // The toolkit stores the new size when the window reports a resize.
    void setDrawableSize(int w, int h)
    {
        m_width = w;
        m_height = h;
    }
    void resize(int w, int h);
    void maximise();
    void move(int x, int y);
    void show();
    void hide();
    void setCaption(std::string title);
    void enable(bool on) { m_enabled = on; }
    void forceMouseUp() { m_mouseButtons = 0; }
    std::string getSystemInfo() const;

    SDL_Window* getSDLWindow() const { return m_window; }
    uint32_t getWindowID() const { return m_windowId; }
    SDL_GLContext getOwnGLContext() const { return m_ownContext; }
    const SDL_DisplayMode& getDesktopMode() const { return m_desktopMode; }
    bool hasMouseFocus() const { return m_mouseFocus; }
    bool hasKeyboardFocus() const { return m_keyboardFocus; }
    bool isMinimised() const { return m_minimised; }
    bool isHidden() const { return m_hidden; }
    bool isEnabled() const { return m_enabled; }

private:
    bool chooseContext();
    void readDrawableSize();

    int m_width = 0;
    int m_height = 0;
    SDL_Window* m_window = nullptr;
    uint32_t m_windowId = 0;
    SDL_GLContext m_ownContext = nullptr;
    SDL_DisplayMode m_desktopMode {};
    bool m_mouseFocus = false;
    bool m_keyboardFocus = false;
    bool m_minimised = false;
    bool m_hidden = false;
    bool m_enabled = true;
    uint16_t m_mouseButtons = 0;
};
