/*
 * Creates and ends the one engine instance and answers the static questions about fonts, density,
 * translations and images that widgets ask, with a neutral answer while no instance exists. Widget
 * classes are registered under a hash of their name, and creating one by name looks that hash up
 * again. Display density flows from the display or an override through adjust into the plain and
 * the scaled density, and a change updates the windows. init has to run before engine(), which
 * stops the process when there is no instance.
 */
#include "sui/Engine.h"

#include <SDL_syswm.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "sui/CocoaFont.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/Texture.h"

namespace sui {

Engine* Engine::instance = nullptr;
uint32_t Engine::menuEventType = 0;
std::atomic<uint32_t> Engine::wakeEventType = 0;
std::thread::id Engine::mainThread;
ClipRect Engine::clip;

namespace {

SystemClock g_systemClock;
// Never null, since setClock puts the system clock in place of null; clock() relies on that when
// it dereferences it.
Clock* g_clock = &g_systemClock;
Engine::MouseStateFn g_mouseState;
float g_dpiOverride = 0.0f;

}  // namespace

// ---- seams ----

void Engine::setClock(Clock* c) { g_clock = c ? c : &g_systemClock; }
Clock& Engine::clock() { return *g_clock; }
void Engine::setMouseStateReader(MouseStateFn fn) { g_mouseState = std::move(fn); }

uint32_t Engine::mouseState()
{
    return g_mouseState ? g_mouseState() : SDL_GetMouseState(nullptr, nullptr);
}

void Engine::setDpiOverride(float dotsPerInch)
{
    // Stored outside the engine, so a value set before init counts too: the constructor calls
    // adjust, which reads it. An override of 144 gives a density of 2.
    g_dpiOverride = dotsPerInch;
    if (instance)
        instance->adjust();
}

// ---- services that have an answer without an engine ----

const Lang* Engine::language() { return instance ? instance->lang.get() : nullptr; }

std::string Engine::languageCode()
{
    const Lang* table = language();
    return table ? table->getLanguage() : std::string();
}

bool Engine::translate(std::string& out, const std::string& key)
{
    const Lang* table = language();
    return table && table->key(out, key);
}

std::string Engine::translated(const std::string& key)
{
    const Lang* table = language();
    return table ? table->key(key) : key;
}

std::string Engine::localDate(const std::tm& when, bool withTime)
{
    std::string pattern;
    if (!translate(pattern, withTime ? "fmtDateTime" : "fmtDate"))
        pattern = withTime ? "%Y-%m-%d %H:%M" : "%Y-%m-%d";
    char buffer[64];
    // strftime answers 0 when the text and its terminator do not fit in the 64 bytes, and the
    // result is then an empty string rather than a cut-off date.
    const size_t length = std::strftime(buffer, sizeof buffer, pattern.c_str(), &when);
    return std::string(buffer, length);
}

float Engine::density() { return instance && instance->ddpi > 0.0f ? instance->ddpi : 1.0f; }

float Engine::scaledDensity() { return instance ? instance->scaledDpp() : 1.0f; }

int16_t Engine::fontSizeAdjustment() { return instance ? instance->fontSizeAdj : 0; }

Texture* Engine::image(const std::string& name) { return instance ? instance->getImage(name) : nullptr; }

Font* Engine::labelFont() { return instance ? instance->defaultFont : nullptr; }

Font* Engine::outlineFont() { return instance ? instance->getFtglFont() : nullptr; }

IwTween::CTweenManager* Engine::tweens() { return instance ? instance->tweenManager.get() : nullptr; }

void Engine::requestUpdate()
{
    if (instance)
        instance->update();
}

void Engine::requestUpdate(Widget* in)
{
    if (Screen* window = windowOf(in))
        window->invalidate();
    else
        requestUpdate();
}

Engine& engine()
{
    if (!Engine::instance) {
        SDL_LogCritical(SDL_LOG_CATEGORY_APPLICATION, "The UI engine is used before Engine::init or after Engine::terminate");
        std::abort();
    }
    return *Engine::instance;
}

// ---- registry ----

Engine::Registry& Engine::registry()
{
    // Made at the first call, so classes can be registered before an engine exists, and the
    // entries outlive terminate.
    static Registry entries;
    return entries;
}

// Each step is h * 33 + c with ASCII capitals folded to lower case, so "A" and "a" both give 5381
// * 33 + 97 = 177670. Null hashes like an empty name. The cast to signed char gives bytes above
// 127 the same hash whether plain char is signed or not.
uint32_t Engine::getClassNameHash(const char* className)
{
    uint32_t h = 5381;
    for (const char* p = className ? className : ""; *p; ++p) {
        auto c = static_cast<signed char>(*p);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<signed char>(c - 'A' + 'a');
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(c));
    }
    return h;
}

Widget* Engine::createWidget(const char* className)
{
    if (!className)
        return nullptr;
    uint32_t h = getClassNameHash(className);
    // The first entry with the hash wins, so a later registration of the same name has no effect.
    // The widget comes from new and belongs to the caller.
    for (const auto& [hash, factory] : registry())
        if (hash == h)
            return (*factory)();
    return nullptr;
}

bool Engine::isClassRegistered(const char* className)
{
    if (!className)
        return false;
    uint32_t h = getClassNameHash(className);
    for (const auto& entry : registry())
        if (entry.first == h)
            return true;
    return false;
}

// ---- life ----

Engine::Engine()
{
    tweenManager = std::make_unique<IwTween::CTweenManager>();
    adjust();
    focusSetThisEvent = false;
}

Engine::~Engine()
{
    // Screens and the pop-up go before the images, tweens and fonts their widgets may still point
    // to. instance is still set during all of this, because terminate clears it after the delete.
    screens.clear();
    currentScreen.reset();
    keyboardFocusScreen.reset();
    popup.reset();
    imageCache.clear();
    lang.reset();
    tweenManager.reset();
    ftglFont.reset();
    defaultFont = nullptr;
    ownedDefaultFont.reset();
    editTextMenu.reset();
    menuItems.clear();
}

void Engine::init(const char* resFolder)
{
    SR3D::Init(1, 0);
    menuEventType = SDL_RegisterEvents(1);
    wakeEventType = SDL_RegisterEvents(1);
    mainThread = std::this_thread::get_id();
    if (!instance)
        instance = new Engine();
    registerBuiltInClasses();
    PopupMenu::installMenuBuilder();
    // The click that brings a window to the front also reaches the widget under it, instead of
    // being used up by the focus change.
    SDL_SetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1");
    SDL_JoystickEventState(SDL_DISABLE);
    // The resource folder of the whole program is set here, once, relative to the program's own;
    // without one it is the folder beside the program. Images and fonts are found there whatever
    // the folder the program was started from.
    if (resFolder && *resFolder)
        resources::setResourceFolder(resources::combinePath(resources::programFolder(), resFolder));
    // Read back after the folder was set above; setting it later would leave these two copies with
    // the old folder.
    instance->resDir = resources::resourceFolder();
    instance->fontDir = instance->resDir;
    instance->lang = std::make_unique<Lang>(resources::getFullPath("langfile.txt"), "");
    SDLwindow::setSharedGlContext(true);
}

void Engine::terminate()
{
    SDLwindow::setSharedGlContext(false);
    delete instance;
    instance = nullptr;
}

std::shared_ptr<Screen> Engine::createScreen() { return std::make_shared<Screen>(); }

void Engine::setDefaultFont(Font* font)
{
    // The font the engine made for itself goes, unless it is the one being set again.
    if (ownedDefaultFont.get() != font)
        ownedDefaultFont.reset();
    defaultFont = font;
}

Font* Engine::createNativeFont(const char* faceName) { return new CocoaFont(faceName); }

// Changes the numbers alone: unlike adjust, it updates no window. With a density of 2, a scale of
// 1.5 gives 3 dots per point.
void Engine::setScale(float s)
{
    scale = s;
    scaledDppValue = s * ddpi;
}

// The first call comes from the constructor, while instance is still null, so nothing called from
// here may go through engine(), which would abort.
void Engine::adjust()
{
    float d = 0.0f;
    if (g_dpiOverride > 0.0f)
        d = g_dpiOverride;
    else if (SDL_GetDisplayDPI(0, &d, nullptr, nullptr) != 0)
        d = 0.0f;
    bool changed = false;
    if (d != 0.0f) {
        // There are 72 points to an inch, so 96 dots per inch become about 1.33 dots per point.
        d /= 72.0f;
        if (d != ddpi) {
            ddpi = d;
            changed = true;
        }
    } else if (ddpi == 0.0f) {
        // No density was ever known, so 1 is taken; a query that fails later keeps the last good
        // value instead.
        SDL_Log("Using default ddpi");
        ddpi = 1.0f;
    } else {
        SDL_Log("Keeping old ddpi");
    }
    SDL_Rect r {};
    // A failed query leaves the sizes of the last successful one in place.
    if (SDL_GetDisplayBounds(0, &r) == 0) {
        displayWidth = r.w;
        displayHeight = r.h;
        displayMinSide = std::min(r.w, r.h);
    }
    if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
        usableWidth = r.w;
        usableHeight = r.h;
    }
    // Set before the windows are updated, so that their new layout already sees the new density.
    scaledDppValue = ddpi * scale;
    if (changed)
        updateAllWindows();
}

void Engine::onScreenResize(void*, void*)
{
    if (instance)
        instance->adjust();
}

void* Engine::getCocoaWindow() const
{
    // There is no Cocoa window on this platform; the X11 window stands in where one is asked for.
    if (!SGVars::Gxwindow || !SGVars::Gxwindow->getSDLWindow())
        return nullptr;
    SDL_SysWMinfo info;
    // SDL reads this version to know which layout of the structure the caller was built with, so
    // it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SGVars::Gxwindow->getSDLWindow(), &info))
        return nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    // The info is a union, and its x11 member holds meaning under this subsystem alone. The result
    // is a window id in the form of a pointer and must not be dereferenced.
    if (info.subsystem == SDL_SYSWM_X11)
        return reinterpret_cast<void*>(info.info.x11.window);
#endif
    return nullptr;
}

void DebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[2048];
    // Text beyond 2047 characters is cut off.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Passed as an argument, not as the format, so percent signs in the finished text are not
    // interpreted a second time.
    SDL_Log("%s", buffer);
}

}  // namespace sui
