#include "printui/ManualPrinterControls.h"

#include <SDL_log.h>

#include <cmath>

#include "app/DesignScreen.h"
#include "panels/ChildLookup.h"
#include "panels/PressRelease.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"

namespace {

constexpr CIwColour kBlue = CIwColour::fromPacked(0xffe8a200);
constexpr CIwColour kRed = CIwColour::fromPacked(0xff241ced);
// The temperature's shades when the description has no swatches for them: the light theme's.
constexpr CIwColour kTemperatureShades[3] = { { 0x0F, 0x5F, 0xA8, 0xFF }, { 0x85, 0x57, 0x00, 0xFF },
                                              { 0x8F, 0x4A, 0x00, 0xFF } };

std::string formatted(const char* key, const std::string& a, const std::string& b)
{
    const Lang* lang = sui::Engine::language();
    return lang ? lang->format(key, a, b) : std::string(key);
}

// A temperature as a whole number, halves away from zero. The agent's reading is outside input:
// a value no printer reaches is held at a bound so the conversion stays defined.
std::string wholeDegrees(float t)
{
    return std::to_string(std::lround(std::fmax(-1e6f, std::fmin(1e6f, t))));
}

ManualPrinterControls* self(sui::Event& event) { return static_cast<ManualPrinterControls*>(event.data); }

// A handler that acts on a completed click of its button only.
ManualPrinterControls* clicked(sui::Event& event)
{
    return panels::completesPress(event) ? self(event) : nullptr;
}

}  // namespace

ManualPrinterControls::~ManualPrinterControls() = default;

void ManualPrinterControls::wire(const std::shared_ptr<sui::Widget>& button, void (*handler)(sui::Event&))
{
    if (button)
        button->addListener(sui::EventCode::Release, handler, this);
}

void ManualPrinterControls::init(DesignScreen* screen)
{
    // The window frame around "manualControlsDialog".
    designScreen = screen;
    if (!screen)
        return;
    dialog = std::dynamic_pointer_cast<sui::Container>(screen->widgets["manualControlsDialog"]);
    body = dialog.get();
    SWindow::init(screen->widgets, dialog);

    // Closing the window switches the heater off.
    addListener(sui::EventCode::WindowClose, &ManualPrinterControls::onWindowClose, this);

    // The heater switch, the temperature bar and its text.
    auto* temperature = panels::child<sui::Container>(body, "temperature");
    offButtonContainer = panels::sharedChild(temperature, "offButtonContainer");
    onButtonContainer = panels::sharedChild(temperature, "onButtonContainer");
    wire(offButtonContainer, &ManualPrinterControls::onOffButtonContainerPress);
    wire(onButtonContainer, &ManualPrinterControls::onOnButtonContainerPress);
    temperaturePanel = panels::child<sui::Container>(temperature, "temperature");
    printerTemperatureText = panels::child<sui::TextLabel>(temperature, "printerTemperatureText");
    temperatureContainer = panels::child<sui::Container>(temperaturePanel, "temperatureContainer");
    temperatureBarWidget = panels::sharedChild(temperatureContainer, "temperatureBarWidget");
    heaterTurnedOnImage = panels::sharedChild(temperature, "heaterTurnedOnImage");
    if (printerTemperatureText)
        printerTemperatureText->setText(formatted("celsiusFarenheitDegrees", "0", "32").c_str());

    // The XY pad with the home button in its middle.
    auto* controls = panels::child<sui::Container>(body, "controls");
    auto* head = panels::child<sui::Container>(panels::child<sui::Container>(controls, "printerHeadPosition"), "printerHeadControls");
    auto* pad = panels::child<sui::Container>(panels::child<sui::Container>(head, "XYAndHome"), "XYAndHome");
    auto* middle = panels::child<sui::Container>(pad, "middle");
    homeButton = panels::sharedChild(middle, "home");
    leftButton = panels::sharedChild(middle, "left");
    rightButton = panels::sharedChild(middle, "right");
    forwardButton = panels::sharedChild(panels::child<sui::Container>(pad, "top"), "forward");
    backwardButton = panels::sharedChild(panels::child<sui::Container>(pad, "bottom"), "back");
    wire(homeButton, &ManualPrinterControls::onHomeButtonPress);
    wire(leftButton, &ManualPrinterControls::onLeftButtonPress);
    wire(rightButton, &ManualPrinterControls::onRightButtonPress);
    wire(forwardButton, &ManualPrinterControls::onForwardButtonPress);
    wire(backwardButton, &ManualPrinterControls::onBackwardButtonPress);

    // The Z buttons.
    auto* zAxis = panels::child<sui::Container>(panels::child<sui::Container>(head, "zAxis"), "controls");
    auto* zButtons = panels::child<sui::Container>(zAxis, "controls");
    zUpIcon = panels::sharedChild(panels::child<sui::Container>(zButtons, "zUP"), "zUpIcon");
    zDownIcon = panels::sharedChild(panels::child<sui::Container>(zButtons, "zDown"), "zDownIcon");
    wire(zUpIcon, &ManualPrinterControls::onUpButtonPress);
    wire(zDownIcon, &ManualPrinterControls::onDownButtonPress);

    // The slow and fast filament pairs.
    auto* filament = panels::child<sui::Container>(panels::child<sui::Container>(controls, "filament"), "filament");
    auto pair = [filament](const char* speed, const char* side, const char* icon) {
        auto* group = panels::child<sui::Container>(filament, speed);
        auto* inner = panels::child<sui::Container>(panels::child<sui::Container>(group, "controls"), "controls");
        return panels::sharedChild(panels::child<sui::Container>(inner, side), icon);
    };
    slowRetractIcon = pair("slow", "retract", "retractIcon");
    slowExtrudeIcon = pair("slow", "extrude", "extrudeIcon");
    fastRetractIcon = pair("fast", "retract", "retractIcon");
    fastExtrudeIcon = pair("fast", "extrude", "extrudeIcon");
    wire(slowRetractIcon, &ManualPrinterControls::onSlowRetractIcon);
    wire(slowExtrudeIcon, &ManualPrinterControls::onSlowExtrudeIcon);
    wire(fastRetractIcon, &ManualPrinterControls::onFastRetractIcon);
    wire(fastExtrudeIcon, &ManualPrinterControls::onFastExtrudeIcon);

    // The back button and the connection state.
    auto* buttons = panels::child<sui::Container>(body, "buttonsContainer");
    backButton = panels::sharedChild(buttons, "backButton");
    wire(backButton, &ManualPrinterControls::onBackButtonPress);
    printerStatusText = panels::child<sui::TextLabel>(buttons, "printerStatusText");
    auto* swatches = panels::child<sui::Container>(body, "temperatureColours");
    temperatureSwatches[0] = panels::child<sui::TextLabel>(swatches, "temperatureColourCool");
    temperatureSwatches[1] = panels::child<sui::TextLabel>(swatches, "temperatureColourWarm");
    temperatureSwatches[2] = panels::child<sui::TextLabel>(swatches, "temperatureColourHot");
    if (!offButtonContainer || !onButtonContainer || !temperatureBarWidget || !homeButton || !zUpIcon
        || !fastExtrudeIcon || !backButton || !printerStatusText)
        SDL_Log("ManualPrinterControls: \"manualControlsDialog\" lacks some of its controls");

    // The controls count as hidden until shown.
    isShown = false;
}

bool ManualPrinterControls::printerBusy()
{
    return designScreen && designScreen->printerManager.printerHasRunningJob(printerKey);
}

PSAPrinter ManualPrinterControls::getPrinter()
{
    // A printer removed from the registry meanwhile counts as not connected.
    if (!designScreen || !designScreen->printerManager.hasPrinter(printerKey))
        return PSAPrinter();
    return designScreen->printerManager.getPrinter(printerKey);
}

void ManualPrinterControls::show(std::string key, bool overParent)
{
    // Only an agent printer can be driven.
    printerKey = std::move(key);
    if (getPrinter().availability != PSAPrinter::kAgentPrinter)
        return;

    // Titled and sized to its content.
    setWindowTitleKey("manualControls");
    if (caption)
        caption->setTextKey("manualControls");
    autoSize();
    open();
    invalidate();

    // Back returns to the window the controls were opened from.
    if (backButton)
        backButton->visibility = overParent ? sui::Visible : sui::Collapsed;

    isShown = true;
    sui::Screen::show();
}

void ManualPrinterControls::printerMove(CIwFVec3 delta, float feed)
{
    // Only an agent printer moves, and not while it prints a job.
    PSAPrinter printer = getPrinter();
    if (printer.availability != PSAPrinter::kAgentPrinter || printerBusy())
        return;
    // A relative move of the axes that change, at the feed.
    std::string text = "G91\nG1 ";
    const std::pair<const char*, float> axes[] = { { "X", delta.x }, { "Y", delta.y }, { "Z", delta.z } };
    for (const auto& [letter, amount] : axes)
        if (amount != 0.0f)
            text += letter + std::to_string(amount) + " ";
    text += "F" + std::to_string(feed) + "\n";
    designScreen->printerManager.sendPrintJob(printer, text);
}

void ManualPrinterControls::printerExtrude(float amount, float feed)
{
    // Filament moves only through a hot nozzle: cold filament would grind in the drive.
    PSAPrinter printer = getPrinter();
    if (printer.availability != PSAPrinter::kAgentPrinter || !(printer.extruder0temp > kExtrudeTemperature)
        || printerBusy())
        return;
    designScreen->printerManager.sendPrintJob(
        printer, "G91\nG1 E" + std::to_string(amount) + " F" + std::to_string(feed) + "\n");
}

void ManualPrinterControls::showHeaterOff()
{
    if (offButtonContainer)
        offButtonContainer->visibility = sui::Visible;
    if (onButtonContainer)
        onButtonContainer->visibility = sui::Collapsed;
    if (heaterTurnedOnImage)
        heaterTurnedOnImage->visibility = sui::Hidden;
    invalidate();
}

void ManualPrinterControls::showHeaterOn()
{
    if (offButtonContainer)
        offButtonContainer->visibility = sui::Collapsed;
    if (onButtonContainer)
        onButtonContainer->visibility = sui::Visible;
    if (heaterTurnedOnImage)
        heaterTurnedOnImage->visibility = sui::Visible;
    invalidate();
}

void ManualPrinterControls::onOffButtonContainerPress(sui::Event& event)
{
    auto* controls = clicked(event);
    if (!controls)
        return;
    // Heats the nozzle and cancels a cool-down still being enforced.
    PSAPrinter printer = controls->getPrinter();
    if (printer.availability != PSAPrinter::kAgentPrinter || controls->printerBusy())
        return;
    controls->designScreen->printerManager.heatup(printer, kHeaterTemperature);
    controls->showHeaterOn();
}

void ManualPrinterControls::onOnButtonContainerPress(sui::Event& event)
{
    auto* controls = clicked(event);
    if (!controls || !controls->designScreen)
        return;
    // The agent's stop also ends whatever the printer runs. A printer no longer in the
    // registry has no one to address.
    PrinterManager& manager = controls->designScreen->printerManager;
    PSAPrinter printer = controls->getPrinter();
    // A print under way is stopped from its card, where the stop is asked for first.
    if (controls->printerBusy())
        return;
    if (manager.hasPrinter(controls->printerKey))
        manager.stopPrinter(printer);
    // Heater off, and kept off while the window shows it off.
    if (printer.availability != PSAPrinter::kAgentPrinter)
        return;
    manager.cooldown(printer);
    controls->showHeaterOff();
}

void ManualPrinterControls::onHomeButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event); controls && !controls->printerBusy())
        controls->designScreen->printerManager.homePrinter(controls->getPrinter());
}

void ManualPrinterControls::onLeftButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerMove({ -kJogDistance, 0.0f, 0.0f }, kJogFeed);
}

void ManualPrinterControls::onRightButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerMove({ kJogDistance, 0.0f, 0.0f }, kJogFeed);
}

void ManualPrinterControls::onForwardButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerMove({ 0.0f, kJogDistance, 0.0f }, kJogFeed);
}

void ManualPrinterControls::onBackwardButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerMove({ 0.0f, -kJogDistance, 0.0f }, kJogFeed);
}

void ManualPrinterControls::onUpButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerMove({ 0.0f, 0.0f, kJogDistance }, kJogFeed);
}

void ManualPrinterControls::onDownButtonPress(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerMove({ 0.0f, 0.0f, -kJogDistance }, kJogFeed);
}

void ManualPrinterControls::onSlowRetractIcon(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerExtrude(-kJogDistance, kSlowFeed);
}

void ManualPrinterControls::onSlowExtrudeIcon(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerExtrude(kJogDistance, kSlowFeed);
}

void ManualPrinterControls::onFastRetractIcon(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerExtrude(-kJogDistance, kFastFeed);
}

void ManualPrinterControls::onFastExtrudeIcon(sui::Event& event)
{
    if (auto* controls = clicked(event))
        controls->printerExtrude(kJogDistance, kFastFeed);
}

void ManualPrinterControls::onBackButtonPress(sui::Event& event)
{
    auto* controls = clicked(event);
    if (!controls)
        return;
    // The press goes no further.
    event.level = 102;
    // Whatever the printer runs stops; the heater stays as it is, so a filament change
    // continues with a hot nozzle.
    PrinterManager& manager = controls->designScreen->printerManager;
    if (manager.hasPrinter(controls->printerKey) && !controls->printerBusy()) {
        PSAPrinter printer = controls->getPrinter();
        manager.stopPrinter(printer);
        manager.clearPrinter(printer);
    }
    controls->isShown = false;
    controls->close();
}

void ManualPrinterControls::onWindowClose(sui::Event& event)
{
    auto* controls = self(event);
    if (!controls || !controls->designScreen)
        return;
    // The heater goes off with the window.
    PrinterManager& manager = controls->designScreen->printerManager;
    if (manager.hasPrinter(controls->printerKey) && !controls->printerBusy())
        manager.sendPrintJob(controls->getPrinter(), std::string("M104 S0"));
    controls->showHeaterOff();
    controls->isShown = false;
}

void ManualPrinterControls::updatePrinterTemp()
{
    // Nothing to show while the controls are closed or have no printer.
    if (printerKey.empty() || !isShown || !designScreen)
        return;

    // A cool-down asked for here stays in force while the display shows the heater off.
    PrinterManager& manager = designScreen->printerManager;
    PSAPrinter printer = getPrinter();
    // While a job prints, the printer is the job's: nothing here moves, heats or cools it.
    const bool busy = printerBusy();
    if (!busy && heaterTurnedOnImage && heaterTurnedOnImage->visibility == sui::Hidden && manager.coolDownWanted())
        manager.ensureCooldown(printer);

    // Connection state.
    const bool connected = printer.availability == PSAPrinter::kAgentPrinter;
    if (printerStatusText) {
        printerStatusText->setColor(connected && !busy ? kBlue : kRed);
        printerStatusText->setTextKey(busy ? "printing" : connected ? "printerConnected" : "printerDisconnected");
    }
    for (const auto& button : { homeButton, leftButton, rightButton, forwardButton, backwardButton, zUpIcon, zDownIcon,
                                offButtonContainer, onButtonContainer })
        if (button)
            button->enable(!busy);

    // The bar fills with the temperature up to its full width.
    // A printer that is not connected gives no reading: the last one it gave is stale.
    const float t = printer.extruder0temp;
    const bool known = std::isfinite(t) && connected && printer.printerstatus != "disconnected";
    if (temperatureBarWidget && temperatureContainer) {
        const float full = temperatureContainer->width;
        float width = full * t / kBarFullTemperature;
        if (!known || t < 0.0f)
            width = 0.0f;
        else if (t > kBarFullTemperature)
            width = full;
        temperatureBarWidget->width = width;
    }

    // Celsius and Fahrenheit, whole degrees; a reading that is no number, or none, shows as unknown.
    if (printerTemperatureText) {
        const std::string celsius = known ? wholeDegrees(t) : "-";
        const std::string fahrenheit = known ? wholeDegrees(t * 1.8f + 32.0f) : "-";
        printerTemperatureText->setText(formatted("celsiusFarenheitDegrees", celsius, fahrenheit).c_str());
    }

    // The theme's cool shade while cold, its warm one while warm, and its hot one from hot enough
    // to burn: amber while heating, as on the printer's card, never the red of an error.
    const int shade = !known || t < 30.0f ? 0 : t < 55.0f ? 1 : 2;
    const CIwColour colour = temperatureSwatches[shade] ? temperatureSwatches[shade]->getColor() : kTemperatureShades[shade];
    if (temperatureBarWidget)
        temperatureBarWidget->backgroundColor = colour;
    if (printerTemperatureText)
        printerTemperatureText->setColor(colour);

    // Filament moves only through a hot nozzle.
    const bool hot = known && t > kExtrudeTemperature && !busy;
    for (const auto& button : { slowRetractIcon, slowExtrudeIcon, fastRetractIcon, fastExtrudeIcon })
        if (button)
            button->enable(hot);

    invalidate();
}
