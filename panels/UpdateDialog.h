#pragma once

#include <functional>
#include <memory>

#include "cloud/ISoftwareUpdate.h"
#include "app/IUpdateDialog.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"

class DesignScreen;
class Y3DSettings;

namespace sui {
class Container;
class TextLabel;
}

// The window that checks whether a newer version of the application exists and offers its
// download page. It shows that it is checking, then the outcome, and records in the shared
// settings when the last check took place. Opened at start-up when a check is due (leaving it
// continues the first-start sequence) or from the Help menu.
class UpdateDialog : public SWindow, public MainScreenPart, public IUpdateDialog {
public:
    using CheckerFactory = std::function<std::unique_ptr<ISoftwareUpdate>(DesignScreen&)>;

    UpdateDialog() = default;
    ~UpdateDialog() override;

    void init(DesignScreen* screen) override;
    // The first call (from init) creates the checker; every later one starts a check.
    void open() override;
    using sui::Screen::show;
    void show(bool startupMode) override;

    // The checker's completion, on the checker's thread: hands over to the main thread.
    static void onCheckerDone(void* window);
    static void onCheckCompleted(sui::Event& event);
    static void onDownloadButtonAction(sui::Event& event);
    static void onCancelButtonAction(sui::Event& event);
    static void onWindowClose(sui::Event& event);

    // Makes the checker; by default one that asks the web API through the main screen's cloud
    // root. Tests put a stand-in here before init.
    CheckerFactory makeChecker;
    // How leaving the window in start-up mode continues the first-start sequence: the main
    // screen's `start`, set by init.
    std::function<void()> continueStartup;

    DesignScreen* designScreen { nullptr };
    Y3DSettings* settings { nullptr };
    std::shared_ptr<sui::Widget> progress;
    std::shared_ptr<sui::Widget> downloadButton;
    std::shared_ptr<sui::Widget> cancelButton;
    std::shared_ptr<sui::Widget> okButton;
    sui::TextLabel* message { nullptr };
    std::unique_ptr<ISoftwareUpdate> checker;
    bool startupMode { false };
    // The user left the window of this opening in start-up mode: the start sequence has gone on,
    // so a completion arriving now must not continue it a second time.
    bool left { false };

    // Dims the main window while the window is open from the menu, as behind every question.
    std::shared_ptr<sui::Container> dimming;

private:
    void showOutcome();
    void dimMainWindow(bool on);
    // Leaves the window; in start-up mode the first-start sequence goes on, once.
    void leave();
    void setMessageKey(const char* key);
};
