#pragma once

#include <deque>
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

// Every modal alert of the drawing layer goes through here. A modal box hangs a headless or
// scripted run and must not be opened off the main thread, so in those cases the alert is
// logged and answered from a scripted queue instead.
class AlertSink {
public:
    // Shows the alert (or answers it from the script) and returns the chosen button's id. With no
    // buttons the alert has one "OK" button with id 0. Returns -1 when a box could not be shown.
    static int show(AlertKind kind, const std::string& title, const std::string& message,
                    const std::vector<AlertButton>& buttons = {}, SDL_Window* parent = nullptr);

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
    static int answerFromScript(AlertKind kind, const std::string& title, const std::string& message,
                                const std::vector<AlertButton>& buttons);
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
