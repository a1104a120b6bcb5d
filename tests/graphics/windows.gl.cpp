// Windows on the shared GL context, as the UI toolkit opens them, under the off-screen driver.
#include <memory>

#include <gtest/gtest.h>

#include "tests/graphics/GlFixture.h"

namespace {

// Opens, switches and destroys windows with a shared GL context or one context each, and checks
// which context is current and who owns it. The helper makes a window current, clears it to red
// and reads its centre, which proves that its context can still draw after other windows have come
// or gone. The sharing switch and the shared context are static, so they affect every window; each
// test begins with its own session. The remaining tests cover the flags kept from window events
// and what a failed init leaves behind.
bool drawsRed(SDLwindow* window)
{
    SR3D::SetCurrentWindow(window);
    SR3D::setViewRect(0, 0, window->getWidth(), window->getHeight());
    SR3D::SetColClear(255, 0, 0, 255);
    SR3D::Clear(GL_COLOR_BUFFER_BIT);
    return t3dtest::readPixel(window->getWidth() / 2, window->getHeight() / 2) == CIwColour { 255, 0, 0, 255 };
}

}  // namespace

TEST(graphics_windows, sharedContextServesTwoWindowsAndOutlivesThem)
{
    t3dtest::GlSession session;
    ASSERT_TRUE(session.ok()) << SDL_GetError();
    SDL_GLContext shared = SDLwindow::s_GLcontext;
    // Until a real window opens, a hidden one owns the shared context.
    ASSERT_NE(SDLwindow::sharedContextOwner(), nullptr);

    auto first = std::make_unique<SDLwindow>();
    ASSERT_TRUE(first->init("first", 40, 30, SDL_WINDOW_OPENGL, ""));
    EXPECT_EQ(SDLwindow::sharedContextOwner(), nullptr);  // the hidden window made way
    EXPECT_EQ(first->getOwnGLContext(), nullptr);
    EXPECT_EQ(first->getWidth(), 40);
    EXPECT_EQ(first->getHeight(), 30);
    // SDL uses 0 as the id of no window.
    EXPECT_NE(first->getWindowID(), 0u);
    // The GL defaults reached the shared context with the new window current.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), shared);
    // GL itself starts with GL_LESS, so GL_LEQUAL shows that the setup has run.
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);

    auto second = std::make_unique<SDLwindow>();
    ASSERT_TRUE(second->init("second", 20, 10, SDL_WINDOW_OPENGL, ""));
    EXPECT_EQ(second->getOwnGLContext(), nullptr);
    EXPECT_EQ(SDLwindow::s_GLcontext, shared);
    EXPECT_TRUE(drawsRed(second.get()));
    EXPECT_EQ(SGVars::Gxcontext, shared);

    // The second window was the current one. Destroying it must leave the shared context alive,
    // and the first window draws again once it is made current.
    second.reset();
    EXPECT_EQ(SDLwindow::s_GLcontext, shared);
    EXPECT_TRUE(drawsRed(first.get()));
}

TEST(graphics_windows, withoutSharingEachWindowOwnsItsContext)
{
    t3dtest::GlSession session;
    ASSERT_TRUE(session.ok());
    // Switching sharing off drops the shared context, so windows opened from here on must create
    // their own.
    SDLwindow::setSharedGlContext(false);
    EXPECT_EQ(SDLwindow::s_GLcontext, nullptr);
    auto a = std::make_unique<SDLwindow>();
    auto b = std::make_unique<SDLwindow>();
    ASSERT_TRUE(a->init("a", 16, 16, SDL_WINDOW_OPENGL, ""));
    ASSERT_TRUE(b->init("b", 16, 16, SDL_WINDOW_OPENGL, ""));
    EXPECT_NE(a->getOwnGLContext(), nullptr);
    EXPECT_NE(b->getOwnGLContext(), nullptr);
    EXPECT_NE(a->getOwnGLContext(), b->getOwnGLContext());
    EXPECT_TRUE(drawsRed(a.get()));
    // Making a window current also switches the recorded context to that window's own.
    EXPECT_EQ(SGVars::Gxcontext, a->getOwnGLContext());
    b.reset();
    EXPECT_TRUE(drawsRed(a.get()));
    // Clears the current window while a still exists, so that no pointer to it remains once it is
    // destroyed. Sharing is then switched back on, as the setting outlives this test.
    SR3D::SetCurrentWindow(nullptr);
    SDLwindow::setSharedGlContext(true);
}

TEST(graphics_windows, sharingTurnedOnAgainKeepsTheLiveContext)
{
    t3dtest::GlSession session;
    ASSERT_TRUE(session.ok());
    auto window = t3dtest::openGlWindow(16, 16);
    ASSERT_TRUE(window);
    SDL_GLContext shared = SDLwindow::s_GLcontext;
    // Sharing is already on, so this must neither replace the context nor create another hidden
    // window to own it.
    SDLwindow::setSharedGlContext(true);
    EXPECT_EQ(SDLwindow::s_GLcontext, shared);
    EXPECT_EQ(SDLwindow::sharedContextOwner(), nullptr);
}

TEST(graphics_windows, windowEventsUpdateFlags)
{
    t3dtest::GlSession session;
    ASSERT_TRUE(session.ok());
    SDLwindow window;
    ASSERT_TRUE(window.init("events", 32, 24, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, ""));
    EXPECT_TRUE(window.isHidden());
    // Both focus flags start as true, even for a window created hidden.
    EXPECT_TRUE(window.hasMouseFocus());
    EXPECT_TRUE(window.hasKeyboardFocus());
    EXPECT_TRUE(window.isEnabled());

    // Each step lists all four flags as they stand after its event. The steps build on one
    // another: after LEAVE and FOCUS_LOST, ENTER brings back the mouse flag alone and the keyboard
    // flag stays false until FOCUS_GAINED.
    struct Step {
        Uint8 event;
        bool hidden, minimised, mouse, keyboard;
    };
    const Step steps[] = {
        { SDL_WINDOWEVENT_RESIZED, true, false, true, true },  // a resize changes no flag
        { SDL_WINDOWEVENT_SHOWN, false, false, true, true },
        { SDL_WINDOWEVENT_MINIMIZED, false, true, true, true },
        { SDL_WINDOWEVENT_MAXIMIZED, false, false, true, true },
        { SDL_WINDOWEVENT_MINIMIZED, false, true, true, true },
        { SDL_WINDOWEVENT_RESTORED, false, false, true, true },
        { SDL_WINDOWEVENT_LEAVE, false, false, false, true },
        { SDL_WINDOWEVENT_FOCUS_LOST, false, false, false, false },
        { SDL_WINDOWEVENT_ENTER, false, false, true, false },
        { SDL_WINDOWEVENT_FOCUS_GAINED, false, false, true, true },
        { SDL_WINDOWEVENT_HIDDEN, true, false, true, true },
    };
    for (const Step& s : steps) {
        SDL_WindowEvent e {};
        e.event = s.event;
        // SDL passes the new size of a resize event in these two fields. The width must still be
        // 32 afterwards, so events do not change the stored size; only the resize() call below
        // does.
        e.data1 = 999;
        e.data2 = 999;
        window.onEvent(e);
        EXPECT_EQ(window.isHidden(), s.hidden) << int(s.event);
        EXPECT_EQ(window.isMinimised(), s.minimised) << int(s.event);
        EXPECT_EQ(window.hasMouseFocus(), s.mouse) << int(s.event);
        EXPECT_EQ(window.hasKeyboardFocus(), s.keyboard) << int(s.event);
        EXPECT_EQ(window.getWidth(), 32);
    }
    window.resize(50, 40);
    EXPECT_EQ(window.getWidth(), 50);
    EXPECT_EQ(window.getHeight(), 40);
}

TEST(graphics_windows, failedCreationLeavesNoWindow)
{
    t3dtest::GlSession session;
    ASSERT_TRUE(session.ok());
    SDLwindow window;
    // Sizes beyond what SDL accepts make window creation fail.
    EXPECT_FALSE(window.init("too big", 0x7FFFFFF, 0x7FFFFFF, SDL_WINDOW_OPENGL, ""));
    // A failed init leaves the object as if it had never been opened: no SDL window, and id 0.
    EXPECT_EQ(window.getSDLWindow(), nullptr);
    EXPECT_EQ(window.getWindowID(), 0u);
}

TEST(graphics_windows, contextThatCannotBeMadeFailsInit)
{
    t3dtest::GlSession session;
    ASSERT_TRUE(session.ok());
    // No driver offers GL 9.9, so every context asked for from here on fails.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 9);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 9);
    struct Case {
        const char* name;
        bool sharing;
    };
    for (const Case& c : { Case { "own context", false }, Case { "first shared context", true } }) {
        SCOPED_TRACE(c.name);
        // Drops the session's context, which was made before the version request above and would
        // otherwise still be there to share.
        SDLwindow::setSharedGlContext(false);
        if (c.sharing)
            SDLwindow::setSharedGlContext(true);  // its own context fails too: none is shared yet
        EXPECT_EQ(SDLwindow::s_GLcontext, nullptr);
        SDLwindow window;
        EXPECT_FALSE(window.init("no context", 16, 16, SDL_WINDOW_OPENGL, ""));
        // The failure comes from the context, not from the window size, and yet no SDL window may
        // be left behind.
        EXPECT_EQ(window.getSDLWindow(), nullptr);
        EXPECT_EQ(window.getOwnGLContext(), nullptr);
        EXPECT_EQ(SDLwindow::s_GLcontext, nullptr);
    }
    // Has to come before sharing is switched on, because SDL applies the attributes in force when
    // a context is created, and 9.9 would fail again.
    SR3D::Init(1, 0);
    SDLwindow::setSharedGlContext(false);
    SDLwindow::setSharedGlContext(true);
    EXPECT_NE(SDLwindow::s_GLcontext, nullptr);  // a sane request works again
}
