#include "app/SplashScreen.h"

#include <SDL_log.h>

#include "graphics/r3a.h"
#include "sui/Engine.h"

SplashScreen::SplashScreen()
{
    // As wide as the reference width allows up to 800 pixels, as high as its content.
    setWindowWidth(1.0f, sui::Unit::Percent);
    setWindowHeight(1.0f, sui::Unit::Content);
    maxWidth = 800.0f;
}

sui::WidgetsMap SplashScreen::init(std::map<std::string, sui::SuiModule>& modules)
{
    sui::SuiFile file(kUiFile);
    sui::WidgetsMap local;
    if (!file.load(modules, &local))
        SDL_Log("Cannot load %s: the splash window stays empty", kUiFile);
    auto it = local.find("splashScreen");
    if (it != local.end() && it->second)
        addChild(it->second);
    gravity = sui::Center;
    alignment = sui::Center;
    open();
    show();
    layout();
    return sui::WidgetsMap();
}

void SplashScreen::open()
{
    if (IsOpen())
        return;
    setNewWindow(SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
}

void SplashScreen::Show()
{
    const uint64_t end = r3aTimerGetUST() + 2000;
    // The resting loop wakes for the end of the wait.
    auto wake = std::make_shared<sui::TimerEvent>();
    wake->poll = true;
    sui::engine().addTimerEvent(2000, nullptr, wake);
    while (r3aTimerGetUST() < end)
        sui::engine().runOnce(false);
}
