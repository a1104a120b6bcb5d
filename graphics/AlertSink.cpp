/*
 * Settles for each modal alert whether a registered presenter shows it or a scripted queue answers
 * it. show() asks mustScript() and then either calls the presenter or hands the request to
 * answerFromScript(), which takes an answer, records it and logs it. The script's state sits in
 * one object behind a mutex, so alerts raised on other threads can be answered as well, while the
 * presenter is kept apart from that lock.
 */
#include "graphics/AlertSink.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace gfx {

namespace {

// The mutex guards the other members. It is not recursive, so code that holds it must not call an
// AlertSink method that locks it again.
struct ScriptState {
    std::mutex mutex;
    bool scripted = false;
    std::deque<int> answers;
    std::vector<AlertRecord> records;
    std::thread::id mainThread = std::this_thread::get_id();
    bool presentHeadless = false;
};

// Read and written on the main thread only, and called without the state's lock: a presenter
// runs a nested main loop, in which further alerts may come.
AlertSink::Presenter& presenterSlot()
{
    static AlertSink::Presenter presenter;
    return presenter;
}

// Built on the first call, so it is ready even for static initialisers that run earlier than this
// file's. That first call also fixes the default main thread.
ScriptState& state()
{
    static ScriptState s;
    return s;
}

// Static initialisation runs on the thread that starts the program.
const bool s_mainThreadNoted = (state(), true);

const char* kindName(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Error: return "error";
    case AlertKind::Warning: return "warning";
    case AlertKind::Information: break;
    }
    return "information";
}

// The first button flagged returnDefault wins, otherwise the first button: ids 1 and 2 with only
// the second flagged give 2, with no flag 1.
int defaultAnswer(const std::vector<AlertButton>& buttons)
{
    for (const AlertButton& b : buttons)
        if (b.returnDefault)
            return b.id;
    return buttons.empty() ? 0 : buttons.front().id;
}

// Nobody can answer a dialog on the off-screen or dummy video drivers, or without a display.
bool headlessDriver()
{
    // A running video subsystem names its real driver; the environment variable counts only when
    // SDL has no current one to report.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver)
        driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

bool AlertSink::mustScript()
{
    bool presentHeadless = false;
    {
        ScriptState& s = state();
        std::lock_guard lock(s.mutex);
        // Leaving here for other threads also keeps them from reading the presenter slot below,
        // which belongs to the main thread.
        if (s.scripted || std::this_thread::get_id() != s.mainThread)
            return true;
        presentHeadless = s.presentHeadless;
    }
    // Unset, empty and exactly "0" leave alerts to the other checks; any other value scripts them.
    const char* env = std::getenv("T3D_SCRIPTED_ALERTS");
    if (env && *env && std::strcmp(env, "0") != 0)
        return true;
    return !presenterSlot() || (headlessDriver() && !presentHeadless);
}

int AlertSink::answerFromScript(const AlertRequest& request)
{
    ScriptState& s = state();
    std::lock_guard lock(s.mutex);
    int answer = defaultAnswer(request.buttons);
    // With 7 and 2 queued, three alerts get 7, 2 and then their own default button. A queued id is
    // used as it stands, without being looked up among the buttons.
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    }
    s.records.push_back({ request.kind, request.title, request.message, answer });
    SDL_Log("Alert (%s, answered %d without a dialog): %s: %s", kindName(request.kind), answer,
            request.title.c_str(), request.message.c_str());
    return answer;
}

int AlertSink::show(AlertKind kind, const std::string& title, const std::string& message,
                    const std::vector<AlertButton>& buttons, SDL_Window* parent)
{
    AlertRequest request { kind, title, message, buttons, parent };
    if (request.buttons.empty())
        request.buttons.push_back({ 0, "OK", true, true });
    if (mustScript())
        return answerFromScript(request);
    // A copy: the presenter may be replaced by what runs while it waits.
    Presenter presenter = presenterSlot();
    const int answer = presenter(request);
    if (answer < 0)
        SDL_Log("Could not show the alert \"%s: %s\"", title.c_str(), message.c_str());
    return answer;
}

void AlertSink::setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

void AlertSink::setPresentHeadless(bool on)
{
    std::lock_guard lock(state().mutex);
    state().presentHeadless = on;
}

bool AlertSink::hasPresenter() { return static_cast<bool>(presenterSlot()); }

AlertSink::Presenter AlertSink::presenter() { return presenterSlot(); }

void AlertSink::setScripted(bool on)
{
    std::lock_guard lock(state().mutex);
    state().scripted = on;
}

bool AlertSink::isScripted()
{
    std::lock_guard lock(state().mutex);
    return state().scripted;
}

void AlertSink::pushAnswer(int buttonId)
{
    std::lock_guard lock(state().mutex);
    state().answers.push_back(buttonId);
}

std::vector<AlertRecord> AlertSink::takeRecords()
{
    std::lock_guard lock(state().mutex);
    // Leaves an empty list behind, so the next call returns only newer alerts.
    return std::exchange(state().records, {});
}

// Clears answers and records only; the scripted mode, the headless setting and the main thread
// stay as they are.
void AlertSink::reset()
{
    std::lock_guard lock(state().mutex);
    state().answers.clear();
    state().records.clear();
}

void AlertSink::setMainThread(std::thread::id id)
{
    std::lock_guard lock(state().mutex);
    state().mainThread = id;
}

// The old mode is read before it is switched on, so an inner scope ends with scripting still on
// for the outer one.
ScopedAlertScript::ScopedAlertScript() : m_wasScripted(AlertSink::isScripted())
{
    AlertSink::reset();
    AlertSink::setScripted(true);
}

ScopedAlertScript::~ScopedAlertScript()
{
    AlertSink::setScripted(m_wasScripted);
    AlertSink::reset();
}

}  // namespace gfx
