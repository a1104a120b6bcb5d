#include "graphics/AlertSink.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace gfx {

namespace {

struct ScriptState {
    std::mutex mutex;
    bool scripted = false;
    std::deque<int> answers;
    std::vector<AlertRecord> records;
    std::thread::id mainThread = std::this_thread::get_id();
};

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

Uint32 boxFlags(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Error: return SDL_MESSAGEBOX_ERROR;
    case AlertKind::Warning: return SDL_MESSAGEBOX_WARNING;
    case AlertKind::Information: break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

int defaultAnswer(const std::vector<AlertButton>& buttons)
{
    for (const AlertButton& b : buttons)
        if (b.returnDefault)
            return b.id;
    return buttons.empty() ? 0 : buttons.front().id;
}

bool headlessDriver()
{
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
    {
        ScriptState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.scripted || std::this_thread::get_id() != s.mainThread)
            return true;
    }
    const char* env = std::getenv("T3D_SCRIPTED_ALERTS");
    if (env && *env && std::strcmp(env, "0") != 0)
        return true;
    return headlessDriver();
}

int AlertSink::answerFromScript(AlertKind kind, const std::string& title, const std::string& message,
                                const std::vector<AlertButton>& buttons)
{
    ScriptState& s = state();
    std::lock_guard lock(s.mutex);
    int answer = defaultAnswer(buttons);
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    }
    s.records.push_back({ kind, title, message, answer });
    SDL_Log("Alert (%s, answered %d without a dialog): %s: %s", kindName(kind), answer, title.c_str(),
            message.c_str());
    return answer;
}

int AlertSink::show(AlertKind kind, const std::string& title, const std::string& message,
                    const std::vector<AlertButton>& buttons, SDL_Window* parent)
{
    if (mustScript())
        return answerFromScript(kind, title, message, buttons);

    std::vector<SDL_MessageBoxButtonData> data;
    for (const AlertButton& b : buttons) {
        Uint32 flags = (b.returnDefault ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0)
                       | (b.escapeDefault ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
        data.push_back({ flags, b.id, b.text.c_str() });
    }
    if (data.empty())
        data.push_back({ SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
                         "OK" });
    SDL_MessageBoxData box {};
    box.flags = boxFlags(kind);
    box.window = parent;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        SDL_Log("Could not show the alert \"%s: %s\": %s", title.c_str(), message.c_str(), SDL_GetError());
        return -1;
    }
    return chosen;
}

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
    return std::exchange(state().records, {});
}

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
