// The manual printer controls against the stand-in printer agent: the exact G-code of the jog,
// home, extrude and heater buttons, the nozzle-temperature gate of the filament buttons, the
// temperature bar, text and colours, and what closing the window or going back sends.
#include <cmath>
#include <functional>
#include <limits>

#include "printui/ManualPrinterControls.h"
#include "sui/TextLabel.h"
#include "tests/printui/PrinterWindowsKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

// Each test opens the controls window of the design screen for a printer key, clicks its widgets
// or calls its methods, and checks both the widgets and the G-code in the agent's log. Commands
// reach that log with a delay, so a test waits for an expected one and lets time pass before it
// concludes that none came. Temperature tests bypass the agent: benchPrinterAt writes a record to
// the registry and updatePrinterTemp brings it into the window, in that order. The registry, the
// log and the window's widgets are the state that the steps of a test share.
constexpr const char* kBench = "Kovo-BENCH1";

// Adds the controls window to the printer-window fixture. The window belongs to the design screen,
// so the fixture looks it up and does not make one of its own.
class printui_manualcontrols : public printuitest::PrinterWindowsTest {
protected:
    void SetUp() override
    {
        PrinterWindowsTest::SetUp();
        // The cast gives null if the screen holds no such window. The assertion then ends the
        // setup, and the test body is skipped.
        controls = std::dynamic_pointer_cast<ManualPrinterControls>(screen->manualPrinterControls);
        ASSERT_TRUE(controls);
        controls->init(screen.get());
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there is no window to close.
        if (controls) {
            // The window is closed and taken out of the engine before the base fixture is torn
            // down, the reverse of the setup.
            controls->close();
            engine().removeScreen(controls);
        }
        PrinterWindowsTest::TearDown();
    }

    // Opening can be refused, as for a custom printer, so callers check IsOpen themselves. A null
    // parent opens the window on its own; a guide as parent gives it a back button.
    void open(const std::string& key = kPrinter, Screen* parent = nullptr)
    {
        screen->showManualPrinterControls(key, parent);
        if (controls->IsOpen()) {
            // The window gets the focus and some running time before the first click; a refused
            // window gets neither.
            pushFocusGained(*controls);
            runFor(fixture, 100);
        }
    }
    // Clicks the centre of the widget through the window's input, so a disabled button is tested
    // as a user would meet it. A null widget fails the test but returns from this helper alone,
    // and the test goes on.
    void click(const std::shared_ptr<Widget>& w)
    {
        ASSERT_TRUE(w);
        panelstest::clickAt(fixture, *controls, midX(*w), midY(*w));
    }
    // A printer of the registry that no status reply touches, at a chosen nozzle temperature.
    void benchPrinterAt(float temperature)
    {
        // The agent never reports the bench printer: a status reply would take it for unplugged.
        // Its tests set every reading themselves; commands still go to the agent.
        manager().stopPolling();
        // The maker and model given here make up the key kBench, under which the tests open the
        // window and look the printer up.
        PSAPrinter bench = manager().getEmptyTemplate("Kovo", "BENCH1");
        bench.extruder0temp = temperature;
        // A disconnected printer gives no reading, so the record must be ready for its temperature
        // to show.
        bench.printerstatus = "ready";
        // Adding the printer again under the same key replaces its record, which lets a test call
        // this helper once for each new temperature.
        manager().addPrinter(bench);
    }

    std::shared_ptr<ManualPrinterControls> controls;
};

}  // namespace

TEST_F(printui_manualcontrols, jogAndHomeButtonsSendRelativeMovesWithSixDecimals)
{
    open();
    ASSERT_TRUE(controls->IsOpen());
    EXPECT_EQ(controls->backButton->visibility, Collapsed);
    // Homing goes out without G91, because G28 drives to the end stops whatever the positioning
    // mode.
    const std::pair<std::shared_ptr<Widget>, const char*> cases[] = {
        { controls->leftButton, "G91\nG1 X-10.000000 F170.000000\n" },
        { controls->rightButton, "G91\nG1 X10.000000 F170.000000\n" },
        { controls->forwardButton, "G91\nG1 Y10.000000 F170.000000\n" },
        { controls->backwardButton, "G91\nG1 Y-10.000000 F170.000000\n" },
        { controls->zUpIcon, "G91\nG1 Z10.000000 F170.000000\n" },
        { controls->zDownIcon, "G91\nG1 Z-10.000000 F170.000000\n" },
        { controls->homeButton, "G28" },
    };
    for (const auto& [button, gcode] : cases) {
        click(button);
        EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, gcode)) << gcode << "\n" << logged();
    }
    // A press that leaves the button before its release sends nothing.
    size_t before = gcodeSent().size();
    const Widget& left = *controls->leftButton;
    // The press and the release are separate events, with time between them for the button to take
    // the press before the pointer leaves it.
    pushButton(fixture, *controls, true, midX(left), midY(left));
    runFor(fixture, 34);
    pushMotion(*controls, midX(left) + 200, midY(left) + 200);
    pushButton(fixture, *controls, false, midX(left) + 200, midY(left) + 200);
    // Without this wait the count could be compared before a wrongly sent command had reached the
    // log.
    runFor(fixture, 200);
    EXPECT_EQ(gcodeSent().size(), before);
}

// An axis with no change is left out of the line: { 0, 0, -1 } gives "G1 Z-1.000000" with no X or
// Y.
TEST_F(printui_manualcontrols, aMoveWritesEachChangedAxisInOrderBeforeTheFeed)
{
    open();
    // These three values are exact in binary, so their six decimals print without a rounding
    // error.
    controls->printerMove({ 1.5f, -2.0f, 0.25f }, 300.0f);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "G91\nG1 X1.500000 Y-2.000000 Z0.250000 F300.000000\n"));
    controls->printerMove({ 0.0f, 0.0f, -1.0f }, 170.0f);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "G91\nG1 Z-1.000000 F170.000000\n"));
}

// The limit is strict: 190.0 keeps the filament buttons disabled and 190.5 enables them.
TEST_F(printui_manualcontrols, filamentMovesOnlyThroughANozzleAbove190)
{
    benchPrinterAt(190.0f);
    open(kBench);
    ASSERT_TRUE(controls->IsOpen());
    controls->updatePrinterTemp();
    for (const auto& button : { controls->slowRetractIcon, controls->slowExtrudeIcon, controls->fastRetractIcon,
                                controls->fastExtrudeIcon })
        EXPECT_FALSE(button->touchEnabled);
    // The call goes past the disabled buttons, so the method has to refuse the cold nozzle by
    // itself.
    controls->printerExtrude(10.0f, 1400.0f);

    // The new reading reaches the buttons with the updatePrinterTemp that follows, not with the
    // change of the record.
    benchPrinterAt(190.5f);
    controls->updatePrinterTemp();
    EXPECT_TRUE(controls->fastExtrudeIcon->touchEnabled);
    runFor(fixture, 100);
    // Fast and slow push the same 10 mm of filament and differ in the feed: about 0.4 seconds at
    // 1400 against 3.5 at 170.
    const std::pair<std::shared_ptr<Widget>, const char*> cases[] = {
        { controls->fastExtrudeIcon, "G91\nG1 E10.000000 F1400.000000\n" },
        { controls->fastRetractIcon, "G91\nG1 E-10.000000 F1400.000000\n" },
        { controls->slowExtrudeIcon, "G91\nG1 E10.000000 F170.000000\n" },
        { controls->slowRetractIcon, "G91\nG1 E-10.000000 F170.000000\n" },
    };
    for (const auto& [button, gcode] : cases) {
        click(button);
        EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, gcode)) << gcode << "\n" << logged();
    }
    // Only the four presses at 190.5 moved filament: the one at 190.0 sent nothing.
    size_t extrusions = 0;
    // The space before the E picks out the extruder word of a move. Each G-code text adds one at
    // most, so four presses give four.
    for (const std::string& gcode : gcodeSent())
        extrusions += gcode.find(" E") != std::string::npos;
    EXPECT_EQ(extrusions, 4u) << logged();
}

// Below 30 the shade is cool, from 30 it is warm and from 55 hot. The bar takes the reading's
// share of 250, held between empty and the full width. Fahrenheit comes from the unrounded
// reading: 210.4 gives 410.72 and so 411, while the rounded 210 would give 410.
TEST_F(printui_manualcontrols, temperatureBarTextAndColourFollowTheNozzle)
{
    benchPrinterAt(25.0f);
    open(kBench);
    ASSERT_TRUE(controls->IsOpen());
    // The light theme's shades, as the printer card shows them: a hot nozzle is heating, amber,
    // not the red of an error.
    const CIwColour cool { 0x0F, 0x5F, 0xA8, 0xFF }, warm { 0x85, 0x57, 0x00, 0xFF }, hot { 0x8F, 0x4A, 0x00, 0xFF };
    const CIwColour red { 237, 28, 36, 255 };
    // The full width is read from the window, so the expected bars do not depend on the layout's
    // size.
    const float full = controls->temperatureContainer->width;
    struct Case {
        float t;
        const char* text;
        CIwColour colour;
        float bar;
    };
    // NaN compares false with every number, so the thresholds alone cannot place it. It is
    // expected in the cool shade.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pairs around 30 and 55 show the same Celsius text in different shades, so the shade
    // follows the reading and not the rounded text. 3e38 fits a float but its Fahrenheit value
    // does not; both texts stop at 1000000.
    const Case cases[] = {
        { 0.0f, "0\u00a0°C / 32\u00a0°F", cool, 0.0f },
        { 29.9f, "30\u00a0°C / 86\u00a0°F", cool, full * 29.9f / 250.0f },
        { 30.0f, "30\u00a0°C / 86\u00a0°F", warm, full * 30.0f / 250.0f },
        { 54.9f, "55\u00a0°C / 131\u00a0°F", warm, full * 54.9f / 250.0f },
        { 55.0f, "55\u00a0°C / 131\u00a0°F", hot, full * 55.0f / 250.0f },
        { 210.0f, "210\u00a0°C / 410\u00a0°F", hot, full * 210.0f / 250.0f },
        { 210.4f, "210\u00a0°C / 411\u00a0°F", hot, full * 210.4f / 250.0f },
        { 25.0f, "25\u00a0°C / 77\u00a0°F", cool, full * 25.0f / 250.0f },
        { -5.0f, "-5\u00a0°C / 23\u00a0°F", cool, 0.0f },
        { 260.0f, "260\u00a0°C / 500\u00a0°F", hot, full },
        // A reading that is no number shows as unknown, with an empty bar.
        { nan, "-\u00a0°C / -\u00a0°F", cool, 0.0f },
        { 3e38f, "1000000\u00a0°C / 1000000\u00a0°F", hot, full },
    };
    for (const Case& c : cases) {
        benchPrinterAt(c.t);
        controls->updatePrinterTemp();
        EXPECT_EQ(controls->printerTemperatureText->getText(), c.text) << c.t;
        EXPECT_EQ(controls->printerTemperatureText->getColor().Get(), c.colour.Get()) << c.t;
        EXPECT_EQ(controls->temperatureBarWidget->backgroundColor.Get(), c.colour.Get()) << c.t;
        EXPECT_FLOAT_EQ(controls->temperatureBarWidget->width, c.bar) << c.t;
    }
    // A theme chosen meanwhile restyles the window's swatches: the next reading takes their
    // shades (the dark theme's hot one here).
    ASSERT_TRUE(controls->temperatureSwatches[2]);
    const CIwColour darkHot { 0xFF, 0xA5, 0x3D, 0xFF };
    // Index 2 is the hot shade. It is set directly, without a theme change, and is picked up at
    // the next reading.
    controls->temperatureSwatches[2]->setColor(darkHot);
    benchPrinterAt(210.0f);
    controls->updatePrinterTemp();
    EXPECT_EQ(controls->printerTemperatureText->getColor().Get(), darkHot.Get());
    EXPECT_EQ(controls->temperatureBarWidget->backgroundColor.Get(), darkHot.Get());
    EXPECT_EQ(controls->printerStatusText->getText(), "Printer connected");
    // A printer the agent reports disconnected, or one gone from the registry, gives no reading:
    // its last temperature is stale and shows as unknown, with an empty bar.
    struct Gone {
        const char* how;
        std::function<void()> make;
    };
    // Both cases start from a hot 210, so a stale temperature would be seen in the text, the bar
    // and the filament buttons.
    const Gone gones[] = {
        { "reported disconnected", [&] {
             benchPrinterAt(210.0f);
             // The record is edited as a copy and takes effect once it is added back.
             PSAPrinter bench = manager().getPrinter(kBench);
             bench.printerstatus = "disconnected";
             manager().addPrinter(bench);
         } },
        { "gone from the registry", [&] {
             benchPrinterAt(210.0f);
             manager().removePrinter(kBench);
         } },
    };
    // The removal comes last because the status checks after the loop rely on the printer being
    // gone.
    for (const Gone& g : gones) {
        SCOPED_TRACE(g.how);
        g.make();
        controls->updatePrinterTemp();
        EXPECT_EQ(controls->printerTemperatureText->getText(), "-\u00a0°C / -\u00a0°F");
        EXPECT_FLOAT_EQ(controls->temperatureBarWidget->width, 0.0f);
        EXPECT_FALSE(controls->slowExtrudeIcon->touchEnabled) << "no filament moves on a stale reading";
    }
    // Gone from the registry: disconnected, in red.
    EXPECT_EQ(controls->printerStatusText->getText(), "Printer not connected");
    EXPECT_EQ(controls->printerStatusText->getColor().Get(), red.Get());
}

// The container named for off is the one shown while the heater is off, so clicking it switches
// the heater on. M104 sets the nozzle's target and does not wait for it to be reached.
TEST_F(printui_manualcontrols, heaterOnAndOffAndTheWindowIsSaved)
{
    open();
    click(controls->offButtonContainer);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "M104 S210"));
    EXPECT_EQ(controls->offButtonContainer->visibility, Collapsed);
    EXPECT_EQ(controls->onButtonContainer->visibility, sui::Visible);
    EXPECT_EQ(controls->heaterTurnedOnImage->visibility, sui::Visible);
    EXPECT_FALSE(manager().coolDownWanted());
    // The stand-in's heater warms the nozzle; the display follows it.
    ASSERT_TRUE(runUntil([&] {
        // The window is refreshed on each turn so that, once the nozzle passes 190, the filament
        // buttons have followed it.
        controls->updatePrinterTemp();
        return printer().extruder0temp > 190.0f;
    }));
    runFor(fixture, 100);
    EXPECT_TRUE(controls->fastExtrudeIcon->touchEnabled);
    EXPECT_TRUE(screenshot(*controls, outputDir("printui_manualcontrols") + "/heater_on.png"));

    // Heater off: the agent's stop, then the nozzle heater off, kept off while shown off.
    click(controls->onButtonContainer);
    EXPECT_TRUE(waitForCount("kovostop", 1));
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "M104 S0"));
    EXPECT_TRUE(manager().coolDownWanted());
    EXPECT_EQ(controls->offButtonContainer->visibility, sui::Visible);
    EXPECT_EQ(controls->onButtonContainer->visibility, Collapsed);
    EXPECT_EQ(controls->heaterTurnedOnImage->visibility, Hidden);
    runFor(fixture, 100);
    EXPECT_TRUE(screenshot(*controls, outputDir("printui_manualcontrols") + "/heater_off.png"));
}

TEST_F(printui_manualcontrols, closingTheWindowSwitchesTheHeaterOff)
{
    open();
    click(controls->offButtonContainer);
    ASSERT_TRUE(waitForCount("sendgcodebymultiline", 1, "M104 S210"));
    click(controls->closeButton);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "M104 S0"));
    EXPECT_FALSE(controls->IsOpen());
    EXPECT_FALSE(controls->isShown);
    EXPECT_EQ(controls->offButtonContainer->visibility, sui::Visible);
    EXPECT_EQ(controls->heaterTurnedOnImage->visibility, Hidden);
    // Closed, the display is no longer refreshed.
    controls->printerTemperatureText->setText("unchanged");
    // A refresh would overwrite the marker text with a temperature.
    controls->updatePrinterTemp();
    EXPECT_EQ(controls->printerTemperatureText->getText(), "unchanged");
}

// Unlike the close button, the back button returns to a guide with the nozzle still heated.
TEST_F(printui_manualcontrols, backFromAGuideStopsAndClearsButLeavesTheHeaterOn)
{
    auto guide = std::dynamic_pointer_cast<Screen>(screen->changeFilamentSlideShow);
    ASSERT_TRUE(guide);
    open(kPrinter, guide.get());
    ASSERT_TRUE(controls->IsOpen());
    EXPECT_EQ(controls->backButton->visibility, sui::Visible);
    click(controls->offButtonContainer);
    ASSERT_TRUE(waitForCount("sendgcodebymultiline", 1, "M104 S210"));
    runFor(fixture, 100);
    click(controls->backButton);
    EXPECT_TRUE(waitForCount("kovostop", 1));
    EXPECT_TRUE(waitForCount("kovoclear", 1));
    EXPECT_FALSE(controls->IsOpen());
    // Time for a wrongly sent heater-off to reach the log before its absence is checked.
    runFor(fixture, 300);
    EXPECT_EQ(count("sendgcodebymultiline", "M104 S0"), 0u);
    EXPECT_EQ(controls->heaterTurnedOnImage->visibility, sui::Visible);
}

TEST_F(printui_manualcontrols, aCustomPrinterNeverOpensTheWindow)
{
    PSAPrinter custom("", "Desk printer", true, { 120.0f, 120.0f, 100.0f }, false, 0, "", "", false);
    std::string key = manager().addCustPrinter(custom);
    ASSERT_FALSE(key.empty());
    open(key);
    EXPECT_FALSE(controls->IsOpen());
    // The window is closed here, so the refusal has to come from printerMove itself.
    controls->printerMove({ -10.0f, 0.0f, 0.0f }, 170.0f);
    runFor(fixture, 300);
    EXPECT_TRUE(gcodeSent().empty());
}

// The nozzle is at 205, above the filament limit, so a disabled extrude button can be put down to
// the job and not to the temperature.
TEST_F(printui_manualcontrols, nothingMovesHeatsOrCoolsThePrinterWhileAJobRunsOnIt)
{
    benchPrinterAt(205.0f);
    open(kBench);
    ASSERT_TRUE(controls->IsOpen());
    // A print job under way on the printer.
    int index = manager().createPrintJob("{}");
    const std::string jobId = manager().getPrintJobList().at(static_cast<std::size_t>(index));
    // Slicing is cancelled because the test sets the job's state by hand.
    manager().getPrintJob(jobId)->cancelSlicing();
    // The key ties the job to the bench printer; without it the window would have no reason to
    // lock.
    manager().getPrintJob(jobId)->printerKey = kBench;
    ASSERT_TRUE(manager().endPrintJob(jobId, PSAPrintJob::kPrinting, ""));
    controls->updatePrinterTemp();
    runFor(fixture, 100);
    for (const auto& button : { controls->homeButton, controls->leftButton, controls->zUpIcon, controls->fastExtrudeIcon,
                                controls->offButtonContainer, controls->onButtonContainer })
        EXPECT_FALSE(button->touchEnabled) << button->name;
    EXPECT_EQ(controls->printerStatusText->getText(), "Printing");
    ASSERT_TRUE(screenshot(*controls, outputDir("printui_manualcontrols") + "/busy.png"));
    const size_t before = gcodeSent().size();
    // The moves are tried both by direct calls and by a click, so the methods must refuse as well
    // as the buttons.
    controls->printerMove({ 10.0f, 0.0f, 0.0f }, 170.0f);
    controls->printerExtrude(10.0f, 1400.0f);
    click(controls->homeButton);
    runFor(fixture, 300);
    EXPECT_EQ(gcodeSent().size(), before) << "nothing was sent while the job runs";

    // The job ends: the controls work again.
    ASSERT_TRUE(manager().endPrintJob(jobId, PSAPrintJob::kFinished, ""));
    // The buttons are enabled again at this refresh, not at the moment the job ends.
    controls->updatePrinterTemp();
    EXPECT_TRUE(controls->leftButton->touchEnabled);
    controls->printerMove({ 10.0f, 0.0f, 0.0f }, 170.0f);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "G91\nG1 X10.000000 F170.000000\n"));
}
