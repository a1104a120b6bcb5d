#include "sui/testkit/SuiTestKit.h"

#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"

namespace sui::testkit {

namespace {

uint32_t windowIdOf(const Screen& s) { return s.windowId(); }

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

std::vector<uint8_t> readBack(Screen& s, int& w, int& h)
{
    w = s.getWindow() ? s.getWindow()->getWidth() : 0;
    h = s.getWindow() ? s.getWindow()->getHeight() : 0;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (w <= 0 || h <= 0)
        return rows;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL rows run bottom-up.
    std::vector<uint8_t> flipped(rows.size());
    size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride, flipped.data() + static_cast<size_t>(y) * stride);
    return flipped;
}

// The fixture whose synthetic buttons the pushed moves carry, as SDL stamps each move with the
// buttons held when it happened.
EngineFixture* g_fixture = nullptr;

std::vector<uint8_t> g_lastPixels;
int g_lastW = 0;
int g_lastH = 0;

}  // namespace

EngineFixture::EngineFixture(const std::string& resFolder, float ddpi, Samples samples)
{
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    Engine::setDpiOverride(ddpi * 72.0f);
    Engine::setClock(&clock);
    Engine::setMouseStateReader([this]() { return buttons; });
    g_fixture = this;
    // The engine asks for the application's window attributes and makes the context every window
    // shares, on a hidden window of its own, unless that context exists already; a window can use
    // it only when it draws with the same sampling. So with one sample the context is made here
    // first, and every window opened after the engine's start takes the same sampling. (Making
    // the context again after the start would unload the GL driver in between and load it anew.)
    const auto oneSample = [] {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    };
    if (samples == Samples::one) {
        SR3D::Init(1, 0);
        oneSample();
        SDLwindow::setSharedGlContext(true);
    }
    Engine::init(resFolder.c_str());
    if (samples == Samples::one)
        oneSample();
}

EngineFixture::~EngineFixture()
{
    Engine::terminate();
    Engine::setClock(nullptr);
    Engine::setMouseStateReader({});
    if (g_fixture == this)
        g_fixture = nullptr;
    Engine::setDpiOverride(0.0f);
    SDL_Quit();
}

std::string resourcesDir()
{
    if (const char* src = std::getenv("T3D_SOURCE_DIR"))
        return std::string(src) + "/resources";
    char* base = SDL_GetBasePath();
    std::string dir = base ? std::string(base) + "resources" : "resources";
    SDL_free(base);
    return dir;
}

std::string outputDir(const std::string& testName)
{
    const char* bin = std::getenv("T3D_BINARY_DIR");
    std::string dir = std::string(bin ? bin : ".") + "/test-output/" + testName;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

void pushMotion(const Screen& s, int x, int y)
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowIdOf(s);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = g_fixture ? g_fixture->buttons : 0;
    SDL_PushEvent(&e);
}

void pushButton(EngineFixture& f, const Screen& s, bool down, int x, int y, uint8_t button, uint8_t clicks)
{
    SDL_Event e {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowIdOf(s);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    uint32_t bit = SDL_BUTTON(button);
    f.buttons = down ? (f.buttons | bit) : (f.buttons & ~bit);
    SDL_PushEvent(&e);
}

void pushWheel(const Screen& s, int dy)
{
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowIdOf(s);
    e.wheel.y = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void pushKey(const Screen& s, SDL_Keycode key, uint16_t mod, bool down, bool repeat)
{
    SDL_Event e {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowIdOf(s);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void pushText(const Screen& s, const std::string& text)
{
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowIdOf(s);
    SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
    SDL_PushEvent(&e);
}

void pushWindowEvent(const Screen& s, uint8_t event, int data1, int data2)
{
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowIdOf(s);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

void pushFocusGained(const Screen& s) { pushWindowEvent(s, SDL_WINDOWEVENT_FOCUS_GAINED); }
void pushClose(const Screen& s) { pushWindowEvent(s, SDL_WINDOWEVENT_CLOSE); }

void click(EngineFixture& f, const Screen& s, int x, int y, uint8_t clicks)
{
    pushMotion(s, x, y);
    pushButton(f, s, true, x, y, SDL_BUTTON_LEFT, clicks);
    pushButton(f, s, false, x, y, SDL_BUTTON_LEFT, clicks);
}

void pass()
{
    // The application's own pass. A frame drawn at every step besides would only draw the same
    // window again, in software GL at some tens of milliseconds of processor time each.
    engine().runOnce(false);
}

bool runUntil(EngineFixture& f, const std::function<bool()>& done, int budgetMs, uint64_t stepMs)
{
    // The budget is spent only when both clocks have run through it: what waits on the fake clock
    // (timers, fades) gets its steps however slowly a loaded machine draws them, and what waits on
    // another process gets its real time.
    const uint64_t fakeEnd = f.clock.now() + uint64_t(std::max(budgetMs, 0));
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    while (f.clock.now() < fakeEnd || std::chrono::steady_clock::now() < realEnd) {
        pass();
        if (done())
            return true;
        f.clock.advance(stepMs);
    }
    return done();
}

bool runUntilInRealTime(EngineFixture& f, const std::function<bool()>& done, int budgetMs)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    const auto end = steady_clock::now() + milliseconds(budgetMs);
    auto ticked = steady_clock::now();
    for (;;) {
        pass();
        if (done())
            return true;
        if (steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
        const auto passed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - ticked);
        f.clock.advance(static_cast<uint64_t>(passed.count()));
        ticked += passed;
    }
}

std::shared_ptr<Screen> openScreen(float width, float height)
{
    auto s = std::make_shared<Screen>();
    s->setWindowWidth(width, Unit::Px);
    s->setWindowHeight(height, Unit::Px);
    s->open();
    engine().addScreen(s);
    s->show();
    return s;
}

void runFor(EngineFixture& f, uint64_t fakeMs, uint64_t stepMs)
{
    // Every step advances the clock, so the steps are bounded by the span alone: a loaded machine
    // only takes longer to draw them.
    const uint64_t until = f.clock.now() + fakeMs;
    while (f.clock.now() < until) {
        pass();
        f.clock.advance(stepMs);
    }
}

namespace {

// Draws a frame of the screen now, whatever the pacing says, and keeps what it shows for pixelAt.
bool drawAndRead(Screen& s)
{
    if (!s.getWindow())
        return false;
    Engine& e = engine();
    e.setCurrentScreen(nullptr);
    for (auto& [id, screen] : e.screens)
        if (screen.get() == &s)
            e.setCurrentScreen(screen);
    SR3D::SetCurrentWindow(s.getWindow());
    // A frame drawn now, whatever the pacing says.
    e.nextFrameTime = 0;
    e.runOnce(true);
    SR3D::SetCurrentWindow(s.getWindow());
    g_lastPixels = readBack(s, g_lastW, g_lastH);
    return g_lastW > 0 && g_lastH > 0;
}

}  // namespace

bool screenshot(Screen& s, const std::string& pngPath)
{
    if (!drawAndRead(s))
        return false;
    // Saved as the window shows on a screen, opaque: blending leaves its own alpha in the buffer
    // where a see-through colour (a dimming) was drawn, which a picture viewer would show as the
    // viewer's ground coming through.
    std::vector<uint8_t> shown = g_lastPixels;
    for (size_t alpha = 3; alpha < shown.size(); alpha += 4)
        shown[alpha] = 255;
    std::unique_ptr<SDL_Surface, SurfaceFree> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        shown.data(), g_lastW, g_lastH, 32, g_lastW * 4, SDL_PIXELFORMAT_ABGR8888));
    return surface && savePng(surface.get(), pngPath);
}

namespace {

// Writes the rows of an RGB24 or ABGR8888 picture through libpng, which reports a failed write by
// jumping back to the setjmp below: nothing here is changed after it, and nothing with a
// destructor is made between it and the end.
bool writePng(FILE* file, const SDL_Surface* surface, int colourType)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    // Each row as the difference from the one above: a screen's flat areas and long edges then
    // compress almost as well as with every filter tried, at a fraction of the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface->w), static_cast<png_uint_32>(surface->h), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface->h; ++y)
        png_write_row(png, static_cast<png_bytep>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool savePng(SDL_Surface* surface, const std::string& pngPath)
{
    if (!surface)
        return false;
    std::unique_ptr<SDL_Surface, SurfaceFree> converted;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    if (surface->format->format == SDL_PIXELFORMAT_RGB24) {
        colourType = PNG_COLOR_TYPE_RGB;
    } else if (surface->format->format != SDL_PIXELFORMAT_ABGR8888) {
        converted.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0));
        if (!converted)
            return false;
        surface = converted.get();
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pngPath.c_str(), "wb"), &std::fclose);
    if (!file || !writePng(file.get(), surface, colourType))
        return false;
    return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

std::string pictureDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t width)
{
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && count++ == 0)
            first = i;
    if (count == 0 && a.size() == b.size())
        return {};
    if (count == 0)
        return "the pictures differ in size: " + std::to_string(a.size()) + " against " + std::to_string(b.size());
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %08x against %08x", count,
                  first % width, first / width, unsigned(a[first]), unsigned(b[first]));
    return text;
}

double meanBrightness(Screen& s)
{
    if (!drawAndRead(s))
        return -1;
    double sum = 0;
    size_t count = 0;
    for (int y = 4; y < g_lastH; y += 8)
        for (int x = 4; x < g_lastW; x += 8) {
            const uint8_t* p = g_lastPixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(g_lastW) + static_cast<size_t>(x)) * 4;
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++count;
        }
    return count ? sum / static_cast<double>(count) : -1;
}

uint32_t pixelAt(Screen&, int x, int y)
{
    if (x < 0 || y < 0 || x >= g_lastW || y >= g_lastH)
        return 0;
    const uint8_t* p = g_lastPixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(g_lastW) + static_cast<size_t>(x)) * 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

bool chooseMenuItem(PopupMenu& menu, const std::string& id)
{
    auto item = menu.findItemByName(id);
    if (!item)
        return false;
    MenuEvent event(EventCode::MenuChosen);
    event.source = item.get();
    event.target = item.get();
    item->onSelected(event);
    return true;
}

}  // namespace sui::testkit
