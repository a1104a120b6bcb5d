#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

namespace gfx {

enum class AlertKind { Error, Warning, Information };

struct AlertButton {
    int id = 0;
    std::string text;
    bool returnDefault = false;  // answers Return, and an empty script
    bool escapeDefault = false;
};

struct AlertRecord {
    AlertKind kind = AlertKind::Information;
    std::string title;
    std::string message;
    int answer = 0;
};

// What a presenter is asked to show: the buttons always hold at least one (a lone "OK" with id 0
// when the caller gave none).
struct AlertRequest {
    AlertKind kind = AlertKind::Information;
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons;
    SDL_Window* parent = nullptr;
};

// Every modal alert of the application goes through here. The drawing layer cannot draw a dialog
// of its own: the UI layers register a presenter at start-up that shows the alert in the
// application's own look and waits for the answer while the main loop goes on. A modal dialog
// hangs a scripted run and must not be opened off the main thread, so in those cases (and while
// no presenter is registered) the alert is logged and answered from a scripted queue instead.
class AlertSink {
public:
    // Shows the alert and returns the chosen button's id: -1 when the presenter could not show
    // it. Returns the answer of the script when the alert cannot be shown (see above).
    using Presenter = std::function<int(const AlertRequest&)>;

    // With no buttons the alert has one "OK" button with id 0.
    static int show(AlertKind kind, const std::string& title, const std::string& message,
                    const std::vector<AlertButton>& buttons = {}, SDL_Window* parent = nullptr);

    // The one presenter of the process; an empty function removes it. Main thread only.
    static void setPresenter(Presenter presenter);
    static bool hasPresenter();
    // The presenter registered now (empty when none), for one that stands in for it a while.
    static Presenter presenter();
    // Tests that drive the dialog themselves show it on the off-screen driver too.
    static void setPresentHeadless(bool on);

    // Route every alert to the script, whatever the display (tests, automated runs). The
    // environment variable T3D_SCRIPTED_ALERTS=1 does the same for a whole process.
    static void setScripted(bool on);
    static bool isScripted();
    // Answers used in order by scripted alerts; an empty queue answers with the default button.
    static void pushAnswer(int buttonId);
    // Alerts answered from the script since the last call.
    static std::vector<AlertRecord> takeRecords();
    static void reset();
    // The thread that may open real boxes; the thread that loaded the library by default.
    static void setMainThread(std::thread::id id);

private:
    static bool mustScript();
    static int answerFromScript(const AlertRequest& request);
};

// Scripted alerts for the lifetime of the object (a test's scope); restores the previous mode.
class ScopedAlertScript {
public:
    ScopedAlertScript();
    ~ScopedAlertScript();
    ScopedAlertScript(const ScopedAlertScript&) = delete;
    ScopedAlertScript& operator=(const ScopedAlertScript&) = delete;

private:
    bool m_wasScripted = false;
};

}  // namespace gfx
