#pragma once

#include <memory>

#include "app/MainScreenPart.h"
#include "sui/Screen.h"

class DesignScreen;

namespace sui {
class MultiStateButton;
}

// A hidden window of test controls for developers: two buttons that end the process at once,
// without the shutdown, so that the next start sees a run that did not end normally; a button that
// shows a test notification; a check box about the slicing engine and one about printer polling.
// The main screen creates it, initialises it and opens it only when the developer marker file
// unlocks it. The window takes the size of its content ("developerWindow" of the main UI file).
class DeveloperWindow : public sui::Screen, public MainScreenPart {
public:
    static constexpr const char* kPollLabel = "Should printer manager poll";
    static constexpr const char* kNotificationTitle = "Titleee";
    static constexpr const char* kNotificationText = "vDeveloperTestNotification";

    DeveloperWindow();
    ~DeveloperWindow() override;

    void init(DesignScreen* screen) override;
    using sui::Screen::init;
    // Makes the native window (hidden) on the first call only; the caller shows the screen.
    void open() override;
    bool getEnableCuraCheckBoxState();

    static void onNullPointerDeferenceButtonPress(sui::Event& event);
    static void onArrayOutOfBoundsButtonPress(sui::Event& event);
    static void onNotification(sui::Event& event);
    static void onPrinterManagerPollChange(sui::Event& event);
    static void onKeyDown(sui::Event& event);

    DesignScreen* designScreen { nullptr };
    sui::Container* body { nullptr };
    std::shared_ptr<sui::Widget> nullPointerDeferenceButton;
    std::shared_ptr<sui::Widget> arrayOutOfBoundsButton;
    sui::MultiStateButton* enableCuraCheckBox { nullptr };
    sui::MultiStateButton* pollCheckBox { nullptr };

private:
    static void crash(sui::Event& event);
};
