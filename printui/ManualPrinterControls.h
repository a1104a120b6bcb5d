#pragma once

#include <memory>
#include <string>

#include "app/IManualPrinterControls.h"
#include "app/MainScreenPart.h"
#include "core/CIwFVec3.h"
#include "panels/SWindow.h"
#include "printing/PSAPrinter.h"

class DesignScreen;

namespace sui {
class TextLabel;
}

// The window in which the user drives one agent printer by hand: the nozzle heater on and off,
// the print head jogged along X, Y and Z or sent home, filament extruded or retracted slowly or
// fast, with the printer's connection state and nozzle temperature shown as a bar and a text.
// Every action is a short G-code text or an agent command sent through the printer manager; the
// printer is looked up afresh by its key for each one.
class ManualPrinterControls : public SWindow, public MainScreenPart, public IManualPrinterControls {
public:
    // Jog distance and feeds, in the printer's millimetres and millimetres per minute.
    static constexpr float kJogDistance = 10.0f;
    static constexpr float kJogFeed = 170.0f;
    static constexpr float kSlowFeed = 170.0f;
    static constexpr float kFastFeed = 1400.0f;
    static constexpr int kHeaterTemperature = 210;
    // The nozzle must be hotter than this before filament moves.
    static constexpr float kExtrudeTemperature = 190.0f;
    // The temperature at which the bar is full.
    static constexpr float kBarFullTemperature = 250.0f;

    ManualPrinterControls() = default;
    ~ManualPrinterControls() override;

    void init(DesignScreen* screen) override;
    void show(std::string printerKey, bool overParent) override;
    void updatePrinterTemp() override;

    PSAPrinter getPrinter();
    // A job sent to the printer is still under way there.
    bool printerBusy();
    void printerMove(CIwFVec3 delta, float feed);
    void printerExtrude(float amount, float feed);

    static void onOffButtonContainerPress(sui::Event& event);
    static void onOnButtonContainerPress(sui::Event& event);
    static void onHomeButtonPress(sui::Event& event);
    static void onLeftButtonPress(sui::Event& event);
    static void onRightButtonPress(sui::Event& event);
    static void onForwardButtonPress(sui::Event& event);
    static void onBackwardButtonPress(sui::Event& event);
    static void onUpButtonPress(sui::Event& event);
    static void onDownButtonPress(sui::Event& event);
    static void onSlowRetractIcon(sui::Event& event);
    static void onSlowExtrudeIcon(sui::Event& event);
    static void onFastRetractIcon(sui::Event& event);
    static void onFastExtrudeIcon(sui::Event& event);
    static void onBackButtonPress(sui::Event& event);
    static void onWindowClose(sui::Event& event);

    DesignScreen* designScreen { nullptr };
    std::shared_ptr<sui::Container> dialog;
    sui::Container* body { nullptr };
    std::shared_ptr<sui::Widget> offButtonContainer;
    std::shared_ptr<sui::Widget> onButtonContainer;
    sui::Container* temperaturePanel { nullptr };
    sui::TextLabel* printerTemperatureText { nullptr };
    sui::Container* temperatureContainer { nullptr };
    std::shared_ptr<sui::Widget> temperatureBarWidget;
    std::shared_ptr<sui::Widget> heaterTurnedOnImage;
    std::shared_ptr<sui::Widget> homeButton;
    std::shared_ptr<sui::Widget> leftButton;
    std::shared_ptr<sui::Widget> rightButton;
    std::shared_ptr<sui::Widget> forwardButton;
    std::shared_ptr<sui::Widget> backwardButton;
    std::shared_ptr<sui::Widget> zUpIcon;
    std::shared_ptr<sui::Widget> zDownIcon;
    std::shared_ptr<sui::Widget> slowRetractIcon;
    std::shared_ptr<sui::Widget> slowExtrudeIcon;
    std::shared_ptr<sui::Widget> fastRetractIcon;
    std::shared_ptr<sui::Widget> fastExtrudeIcon;
    std::shared_ptr<sui::Widget> backButton;
    sui::TextLabel* printerStatusText { nullptr };
    // The theme's shades of the temperature (cool, warm, hot), from swatches of the window's
    // description as the printer card takes them: a theme change restyles the swatches, and the
    // next reading shows the new theme's shades.
    sui::TextLabel* temperatureSwatches[3] { nullptr, nullptr, nullptr };
    std::string printerKey;
    bool isShown { false };

private:
    void showHeaterOff();
    void showHeaterOn();
    void wire(const std::shared_ptr<sui::Widget>& button, void (*handler)(sui::Event&));
};
