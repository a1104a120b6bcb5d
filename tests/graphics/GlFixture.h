#pragma once

// GL test fixture for every folder's GL tests (files named *.gl.cpp): the shared context on its
// hidden window and one visible window, as the UI toolkit's start-up makes them. Headless runs
// use SDL's off-screen driver (the test main picks it when no display is set).
//
//   #include "tests/graphics/GlFixture.h"
//   class MyGlTest : public t3dtest::GlTest {};
//   TEST_F(MyGlTest, drawsRed) { ...draw...; EXPECT_EQ(readPixel(10, 10), red); }
//
// Read pixels before any swap, and sample shape interiors: multisampling blends the edges.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwColour.h"
#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

namespace t3dtest {

// Starts SDL video and the shared GL context for a scope; undoes both after.
class GlSession {
public:
    GlSession()
    {
        m_ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0;
        if (!m_ok)
            return;
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        SR3D::Init(1, 0);
        SDLwindow::setSharedGlContext(true);
        m_ok = SDLwindow::s_GLcontext != nullptr;
    }
    ~GlSession()
    {
        SR3D::SetCurrentWindow(nullptr);
        SDLwindow::setSharedGlContext(false);
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    }
    GlSession(const GlSession&) = delete;
    GlSession& operator=(const GlSession&) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// A window on the shared context, made current with the pixel projection over all of it.
inline std::unique_ptr<SDLwindow> openGlWindow(int width, int height, const char* title = "gl test")
{
    auto window = std::make_unique<SDLwindow>();
    if (!window->init(title, width, height, SDL_WINDOW_OPENGL, ""))
        return nullptr;
    SR3D::SetCurrentWindow(window.get());
    SR3D::setViewRect(0, 0, window->getWidth(), window->getHeight());
    SR3D::SetOrtho();
    return window;
}

// The pixel at (x, y) of the current window, y from the top as in the pixel projection.
inline CIwColour readPixel(int x, int y)
{
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    const int windowHeight = SGVars::Gxwindow ? SGVars::Gxwindow->getHeight() : view[3];
    uint8_t rgba[4] = { 0, 0, 0, 0 };
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return { rgba[0], rgba[1], rgba[2], rgba[3] };
}

// Saves the current window's back buffer as a PNG, top row first; false when it could not be written.
inline bool saveWindowPng(const std::string& path)
{
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    const int width = SGVars::Gxwindow ? SGVars::Gxwindow->getWidth() : view[2];
    const int height = SGVars::Gxwindow ? SGVars::Gxwindow->getHeight() : view[3];
    if (width <= 0 || height <= 0)
        return false;
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> rows(stride * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> flipped(rows.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.begin() + ptrdiff_t(size_t(y) * stride), stride,
                    flipped.begin() + ptrdiff_t(size_t(height - 1 - y) * stride));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), width, height, 32, int(stride),
                                                              SDL_PIXELFORMAT_ABGR8888);
    if (!surface)
        return false;
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// Fixture: session for the suite, a fresh cleared window for each test, scripted alerts.
class GlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    static void SetUpTestSuite() { s_session = std::make_unique<GlSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_session && s_session->ok()) << "no GL context: " << SDL_GetError();
        m_window = openGlWindow(kWidth, kHeight);
        ASSERT_TRUE(m_window) << SDL_GetError();
        SR3D::SetColClear(0, 0, 0, 255);
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { m_window.reset(); }

    SDLwindow* window() const { return m_window.get(); }

private:
    static inline std::unique_ptr<GlSession> s_session;
    gfx::ScopedAlertScript m_alerts;
    std::unique_ptr<SDLwindow> m_window;
};

}  // namespace t3dtest
