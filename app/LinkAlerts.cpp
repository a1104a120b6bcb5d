#include "app/LinkAlerts.h"

#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

#include <mutex>
#include <optional>

namespace linkalerts {

namespace {

std::mutex pendingMutex;
std::optional<platform::OpenFailure> pending;
int turnStep = -1;
const sui::Engine* installedOn = nullptr;  // a new engine (tests make many) needs its own step

void queue(platform::OpenFailure failure)
{
    {
        std::lock_guard lock(pendingMutex);
        // Several links failing at once make one alert: the first reason stands for them all.
        if (!pending)
            pending = failure;
    }
    // The main loop may be resting: an event of its own wakes it for the alert.
    sui::Engine::wakeFromOtherThread();
}

void showPending()
{
    std::optional<platform::OpenFailure> failure;
    {
        std::lock_guard lock(pendingMutex);
        failure.swap(pending);
    }
    if (!failure)
        return;
    const Lang* lang = sui::Engine::language();
    const char* key = messageKey(*failure);
    gfx::AlertSink::show(gfx::AlertKind::Error, lang ? lang->key("linkNotOpenedTitle") : std::string("The page did not open"),
        lang ? lang->key(key) : std::string(key));
}

}  // namespace

const char* messageKey(platform::OpenFailure failure)
{
    switch (failure) {
    case platform::OpenFailure::NoHandler:
        return "msgNoBrowserInstalled";
    case platform::OpenFailure::HandlerFailed:
        return "msgBrowserFailed";
    case platform::OpenFailure::NotStarted:
        break;
    }
    return "msgCannotOpenBrowser";
}

void install()
{
    if (!sui::Engine::running() || (turnStep >= 0 && installedOn == &sui::engine()))
        return;
    // The reporter wakes the loop when a link fails: the step only looks in the turns that brings,
    // never on a clock of its own.
    turnStep = sui::engine().addTurnStep(&showPending, [] { return sui::Engine::kNoPace; });
    installedOn = &sui::engine();
    futils::setLinkFailureReporter(&queue);
}

void uninstall()
{
    futils::setLinkFailureReporter({});
    if (turnStep >= 0 && sui::Engine::running() && installedOn == &sui::engine())
        sui::engine().removeTurnStep(turnStep);
    turnStep = -1;
    installedOn = nullptr;
    std::lock_guard lock(pendingMutex);
    pending.reset();
}

}  // namespace linkalerts
