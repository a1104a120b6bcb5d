// The printer card list and its cards, on the real main UI file: the status words with their
// texts, colours and buttons, the remaining time and temperature, the placeholder card replaced
// in place, selection by a press, job highlighting, and the print-finished notice.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include <rapidjson/document.h>

#include "panels/PanelBar.h"
#include "printing/FailureMessage.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/printui/MainScreenKit.h"
#include "tests/support/Contrast.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using printuitest::statusReply;

namespace {

// A text of a notification card, found by its name.
std::string noticeText(const std::shared_ptr<Widget>& card, const char* name)
{
    std::vector<Widget*> pending { card.get() };
    while (!pending.empty()) {
        auto* c = dynamic_cast<Container*>(pending.back());
        pending.pop_back();
        if (!c)
            continue;
        for (const auto& child : c->children) {
            if (child && child->name == name)
                if (auto* label = dynamic_cast<TextLabel*>(child.get()))
                    return label->getText();
            pending.push_back(child.get());
        }
    }
    return "<none>";
}

int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Caught {
    int count { 0 };
    int type { 0 };
    std::string key;
};

void catchEvent(Event& e)
{
    auto* caught = static_cast<Caught*>(e.data);
    auto* printerEvent = dynamic_cast<PrinterWidgetEvent*>(&e);
    ++caught->count;
    caught->type = e.type;
    caught->key = printerEvent ? printerEvent->printerKey : "";
}

class PrinterCards : public ::testing::Test {
protected:
    PrinterCards()
    {
        kit.printers().pollEnabled = false;
        list = std::dynamic_pointer_cast<PrinterInfoList>(kit.file.widgets["printerInfoList"]);
        if (!list)
            return;
        kit.place(list, 360.0f);
    }

    // Merges one agent status reply, as the status poll does.
    void agentSays(const std::string& id, const std::string& members)
    {
        PSALink::PSALinkesponce reply;
        reply.response = statusReply(id, members);
        kit.printers().mergeStatusReply(reply);
    }

    void start()
    {
        list->init(kit.design.get());
        kit.show();
    }

    // The agent reports the printer with these members and the list starts: the printer's card.
    PrinterWidget* cardOn(const std::string& members)
    {
        agentSays("KV0001", members);
        start();
        return list->card("Kovo-KV0001");
    }

    // A new job of `printTime` seconds, printing, started on the card: its id.
    std::string printOn(PrinterWidget& card, double printTime)
    {
        const int index = kit.printers().createPrintJob("{}");
        const std::string jobId = kit.printers().getPrintJobList().at(static_cast<size_t>(index));
        kit.printers().getPrintJob(jobId)->printTime = printTime;
        kit.printers().setPrintJobState(jobId, PSAPrintJob::kPrinting);
        card.printStart(kit.printers().getPrintJob(jobId).get());
        return jobId;
    }

    PSAPrinter customPrinter(const char* name, const char* serial)
    {
        PSAPrinter p = kit.printers().getEmptyTemplate(name, serial);
        p.myPrinterName = name;
        return p;
    }

    std::string text(TextLabel* label) { return label ? label->getText() : "<none>"; }

    printuitest::MainScreenKit kit;
    std::shared_ptr<PrinterInfoList> list;
};

TEST_F(PrinterCards, everyStatusWordShowsItsTextColourAndButtons)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":21.0)");
    ASSERT_TRUE(card);

    struct Row {
        const char* word;
        const char* text;
        uint32_t colour;
        int remove, idle, live, preview, pause, resume, stop, tools;
        bool toolsEnabled;
        int print;
        const char* temperature;
    };
    // A newly made card shows pause and stop at once; after "ready" or "finished" the first
    // two "printing" updates show neither. The printer works on no job of ours here: the card
    // shows no job picture.
    const Row rows[] = {
        { "printing", "Printing", 0xff40731b, 0, 0, 3, 0, 3, 0, 3, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "error", "Error", 0xff2a2ab0, 3, 3, 0, 0, 0, 0, 0, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "disconnected", "Disconnected", 0xff72645a, 3, 3, 0, 0, 0, 0, 0, 0, false, 0, "" },
        { "connecting", "Connecting…", 0xff40731b, 0, 3, 0, 0, 0, 0, 0, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "connected", "Connected", 0xff40731b, 0, 3, 0, 0, 0, 0, 0, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "ready", "Ready", 0xff40731b, 0, 3, 0, 0, 0, 0, 0, 3, true, 3, "21\u00a0°C / 70\u00a0°F" },
        { "printing", "Printing", 0xff40731b, 0, 0, 3, 0, 0, 0, 0, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "printing", "Printing", 0xff40731b, 0, 0, 3, 0, 0, 0, 0, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "printing", "Printing", 0xff40731b, 0, 0, 3, 0, 3, 0, 3, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "paused", "Paused", 0xff40731b, 0, 0, 3, 0, 0, 3, 3, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "stopping", "Stopping", 0xff2a2ab0, 0, 3, 0, 0, 0, 0, 0, 0, false, 0, "21\u00a0°C / 70\u00a0°F" },
        { "finished", "Finished", 0xff40731b, 0, 3, 0, 0, 0, 0, 0, 3, true, 3, "21\u00a0°C / 70\u00a0°F" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        agentSays("KV0001", std::string(R"("printerstatus":")") + row.word + R"(","extruder0temp":21.0)");
        list->refreshStatus();
        EXPECT_EQ(text(card->printerStatusText), row.text);
        EXPECT_EQ(card->printerStatusText->getColor().Get(), CIwColour::fromPacked(row.colour).Get());
        EXPECT_EQ(card->printerInfoRemovePrinter->visibility, row.remove);
        EXPECT_EQ(card->printerInfoControls->visibility, row.idle);
        EXPECT_EQ(card->printerInfoLiveControls->visibility, row.live);
        EXPECT_EQ(card->printerJobPreviewContainer->visibility, row.preview);
        EXPECT_EQ(card->pausePrintButton->visibility, row.pause);
        EXPECT_EQ(card->startPrintButton->visibility, row.resume);
        EXPECT_EQ(card->stopPrintButton->visibility, row.stop);
        for (const auto& tool : { card->changeFilamentButton, card->printerManualIcon, card->printerMaintenanceIcon }) {
            EXPECT_EQ(tool->visibility, row.tools);
            EXPECT_EQ(tool->touchEnabled, row.toolsEnabled);
        }
        EXPECT_EQ(card->printButton->visibility, row.print);
        // No bed is selected and there is no print job: printing is not possible.
        EXPECT_FALSE(card->printButton->touchEnabled);
        EXPECT_EQ(card->printerHomeIcon->visibility, Collapsed);
        EXPECT_EQ(card->exportGcodeButton->visibility, Collapsed);
        // A disconnected printer's last reading is stale: the card shows none.
        EXPECT_EQ(text(card->printerTemperatureText), row.temperature);
    }

    // A word outside the table changes no text and no button, but the temperature still shows.
    agentSays("KV0001", R"("printerstatus":"warming","extruder0temp":64.0)");
    list->refreshStatus();
    EXPECT_EQ(text(card->printerStatusText), "Finished");
    EXPECT_EQ(card->printButton->visibility, sui::Visible);
    EXPECT_EQ(text(card->printerTemperatureText), "64\u00a0°C / 147\u00a0°F");
}

TEST_F(PrinterCards, remainingTimeCountsDownFromTheEstimateWithHoursPastADay)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"printing")");
    ASSERT_TRUE(card);
    // Started a second ago, less a margin for a loaded machine between the two clock readings.
    card->estimatedPrintTime = 3725.0;
    card->setStartTime(nowMillis() - 1000 + 500);
    EXPECT_EQ(card->getRemainingPrintTime(), "1:02:04");
    card->setStartTime(nowMillis() - 1000 + 500);
    list->refreshStatus();
    EXPECT_EQ(text(card->printerStatusText), "Printing, 1:02:04 left");

    // Hours count on past a day, as in the bed list; a print past its estimate has no
    // remaining time.
    card->estimatedPrintTime = 90000.0 + 59.5;
    card->setStartTime(nowMillis());
    EXPECT_EQ(card->getRemainingPrintTime(), "25:00:59");
    card->estimatedPrintTime = 10.0;
    card->setStartTime(nowMillis() - 3600 * 1000);
    EXPECT_EQ(card->getRemainingPrintTime(), "");
    card->estimatedPrintTime = 0.0;
    EXPECT_EQ(card->getRemainingPrintTime(), "");
    list->refreshStatus();
    EXPECT_EQ(text(card->printerStatusText), "Printing");
}

TEST_F(PrinterCards, aPrinterLostWithItsAgentMidPrintIsNotOfferedForRemoval)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"printing")");
    ASSERT_TRUE(card);
    int index = kit.printers().createPrintJob("{}");
    auto job = kit.printers().getPrintJob(kit.printers().getPrintJobList().at(static_cast<size_t>(index)));
    job->printerKey = "Kovo-KV0001";
    job->sendAnswered = true;
    job->state = PSAPrintJob::kPrinting;

    // The agent ends: the print is interrupted and the printer shows disconnected, but it comes
    // back with the agent, so no Remove is offered.
    kit.printers().agentLost(packedReason("printEndAgentEnded"));
    list->refreshStatus();
    EXPECT_EQ(job->state, PSAPrintJob::kInterrupted);
    EXPECT_EQ(text(card->printerStatusText), "Disconnected");
    EXPECT_EQ(card->printerInfoRemovePrinter->visibility, Collapsed);

    // A running agent that no longer reports the printer: it is gone, and may be removed.
    agentSays("KV0002", R"("printerstatus":"ready")");
    list->refreshStatus();
    EXPECT_EQ(card->printerInfoRemovePrinter->visibility, sui::Visible);
}

TEST_F(PrinterCards, aPrintTheAgentHasNotTakenYetIsSendingWithNoTimeLeft)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"printing")");
    ASSERT_TRUE(card);
    card->estimatedPrintTime = 3725.0;
    card->setStartTime(nowMillis());
    int index = kit.printers().createPrintJob("{}");
    std::string jobId = kit.printers().getPrintJobList().at(static_cast<size_t>(index));
    auto job = kit.printers().getPrintJob(jobId);
    job->printerKey = "Kovo-KV0001";
    kit.printers().setPrintJobState(jobId, PSAPrintJob::kPrinting);
    list->refreshStatus();
    EXPECT_EQ(text(card->printerStatusText), "Sending…");

    // Once the agent has taken it, the print runs and its time counts down.
    job->sendAnswered = true;
    list->refreshStatus();
    EXPECT_NE(text(card->printerStatusText).find("Printing, 1:02:0"), std::string::npos) << text(card->printerStatusText);
}

// The status word and the temperature stay readable on every background a card takes (plain,
// hovered, selected), in both themes: contrast of at least 4.5 : 1.
TEST(PrinterCardColours, areReadableOnTheCardInBothThemes)
{
    auto themesOf = [](const std::string& file) {
        auto document = std::make_shared<rapidjson::Document>();
        document->Parse(t3dtest::TempDir::read(t3dtest::sourceDir() + "/resources/ui/" + file).c_str());
        return document;
    };
    auto card = themesOf("design_screen.json");
    auto common = themesOf("Custom_Widgets/common.json");
    ASSERT_TRUE(card->IsObject() && card->HasMember("themes"));
    ASSERT_TRUE(common->IsObject() && common->HasMember("themes"));
    for (const char* theme : { "light", "dark" }) {
        const rapidjson::Value& colours = (*card)["themes"][theme];
        const rapidjson::Value& base = (*common)["themes"][theme];
        ASSERT_EQ(colours.MemberCount(), 6u) << theme;
        for (const auto& colour : colours.GetObject())
            for (const char* background : { "panelBackground", "hoverBackground", "highlightBackground" }) {
                const double ratio = t3dtest::contrastRatio(t3dtest::srgbOfHex(colour.value.GetString()),
                                                            t3dtest::srgbOfHex(base[background].GetString()));
                EXPECT_GE(ratio, 4.5) << theme << " " << colour.name.GetString() << " on " << background;
            }
    }
}

TEST_F(PrinterCards, temperatureIsRoundedAndColouredByRange)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready")");
    ASSERT_TRUE(card);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float celsius;
        const char* text;
        uint32_t colour;
    };
    // A hot nozzle is heating, not failing: amber, never the error red of the status word.
    const Case cases[] = {
        { 25.5f, "26\u00a0°C / 78\u00a0°F", 0xffa85f0f },
        { 29.9f, "30\u00a0°C / 86\u00a0°F", 0xffa85f0f },
        { 30.0f, "30\u00a0°C / 86\u00a0°F", 0xff005785 },
        { 54.9f, "55\u00a0°C / 131\u00a0°F", 0xff005785 },
        { 55.0f, "55\u00a0°C / 131\u00a0°F", 0xff004a8f },
        { -10.0f, "-10\u00a0°C / 14\u00a0°F", 0xffa85f0f },
        // Readings the agent cannot mean show a placeholder instead of an overflowing number.
        { nan, "--\u00a0°C / --\u00a0°F", 0xff004a8f },
        { inf, "--\u00a0°C / --\u00a0°F", 0xff004a8f },
        { 3.0e9f, "--\u00a0°C / --\u00a0°F", 0xff004a8f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.celsius);
        card->determineTemperatureRange(c.celsius);
        EXPECT_EQ(text(card->printerTemperatureText), c.text);
        EXPECT_EQ(card->printerTemperatureText->getColor().Get(), CIwColour::fromPacked(c.colour).Get());
    }
}

// The dark theme chosen while the program runs: the status word and temperature take the dark
// theme's shades at the next frame, and the next status updates keep to them.
TEST_F(PrinterCards, aThemeChosenWhileRunningRecoloursStatusAndTemperatureAtOnce)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"error","extruder0temp":205.0)");
    ASSERT_TRUE(card);
    list->refreshStatus();
    kit.run(100);

    kit.settings.theme = "dark";
    kit.design->changeTheme();
    kit.window->backgroundColor = CIwColour { 0x1E, 0x21, 0x26, 0xFF };
    kit.window->invalidate();
    kit.run(200);
    // Error and hot, in the dark theme's shades.
    EXPECT_EQ(card->printerStatusText->getColor().Get(), (CIwColour { 0xFF, 0x8F, 0x8F, 0xFF }).Get());
    EXPECT_EQ(card->printerTemperatureText->getColor().Get(), (CIwColour { 0xFF, 0xA5, 0x3D, 0xFF }).Get());
    ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/card_dark.png"));

    struct Case {
        const char* members;
        CIwColour status;
        CIwColour temperature;
    };
    const Case cases[] = {
        { R"("printerstatus":"ready","extruder0temp":24.0)", { 0x52, 0xD6, 0x8A, 0xFF }, { 0x73, 0xB9, 0xFF, 0xFF } },
        { R"("printerstatus":"paused","extruder0temp":41.0)", { 0x52, 0xD6, 0x8A, 0xFF }, { 0xF2, 0xB6, 0x30, 0xFF } },
        { R"("printerstatus":"stopping","extruder0temp":120.0)", { 0xFF, 0x8F, 0x8F, 0xFF }, { 0xFF, 0xA5, 0x3D, 0xFF } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        agentSays("KV0001", c.members);
        list->refreshStatus();
        EXPECT_EQ(card->printerStatusText->getColor().Get(), c.status.Get());
        EXPECT_EQ(card->printerTemperatureText->getColor().Get(), c.temperature.Get());
    }
}

TEST(PrinterCardTemperature, threeDigitsFitWholeOnTheCardInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        printuitest::MainScreenKit kit(900, 700, theme);
        kit.printers().pollEnabled = false;
        auto list = std::dynamic_pointer_cast<PrinterInfoList>(kit.file.widgets["printerInfoList"]);
        ASSERT_TRUE(list);
        // As narrow as the print panel's column.
        kit.place(list, 280.0f);
        auto says = [&](const char* members) {
            PSALink::PSALinkesponce reply;
            reply.response = statusReply("KV0001", members);
            kit.printers().mergeStatusReply(reply);
        };
        // The card is laid out with a two-digit reading first; the nozzle then heats up.
        says(R"("printerstatus":"ready","extruder0temp":21.0)");
        list->init(kit.design.get());
        kit.show();
        says(R"("printerstatus":"ready","extruder0temp":210.0)");
        list->refreshStatus();
        kit.run(200);
        PrinterWidget* card = list->card("Kovo-KV0001");
        ASSERT_TRUE(card && card->printerTemperatureText);
        TextLabel* label = card->printerTemperatureText;
        ASSERT_EQ(label->getText(), "210\u00a0°C / 410\u00a0°F");
        EXPECT_EQ(label->getShownText(), label->getText()) << "shortened";
        std::string whole = label->getText();
        const CIwFVec2 needed = label->measure(whole, { 10000.0f, label->size.y }, 1);
        EXPECT_EQ(whole, label->getText());
        EXPECT_GE(label->size.x + 0.5f, needed.x) << "the label is narrower than its text";
        // Inside the card, left of its arrow.
        ASSERT_TRUE(card->header);
        Widget* arrow = card->header->findWidgetByName("arrow").get();
        ASSERT_TRUE(arrow);
        EXPECT_LE(label->screenPos.x + needed.x, arrow->screenPos.x + 0.5f);
        EXPECT_GE(label->screenPos.x, card->screenPos.x);
        ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/hot-" + theme + ".png"));
    }
}

TEST_F(PrinterCards, aConnectedPrinterTakesThePlaceholdersPlaceAndLaterCardsStayShown)
{
    ASSERT_TRUE(list);
    std::string customKey = kit.printers().addCustPrinter(customPrinter("Workshop", "?"));
    ASSERT_FALSE(customKey.empty());
    std::string secondKey = kit.printers().addCustPrinter(customPrinter("Lab", "SN7"));
    start();
    ASSERT_EQ(list->printersContainer->children.size(), 3u);
    EXPECT_EQ(list->printersContainer->children[0]->name, "Kovo-Disconnected");
    EXPECT_EQ(list->placeholderCard, list->printersContainer->children[0]);
    // A serial "?" leaves the name alone; any other serial follows it in parentheses.
    EXPECT_EQ(text(list->card(customKey)->printerNameText), "Workshop");
    EXPECT_EQ(text(list->card(secondKey)->printerNameText), "Lab (SN7)");
    EXPECT_EQ(list->getSelectedPrinterName(), "Kovo-Disconnected");
    // A custom printer is never connected: it shows no reading, not a made-up 0 °C, from its
    // first frame on.
    EXPECT_EQ(text(list->card(customKey)->printerTemperatureText), "");
    list->refreshStatus();
    EXPECT_EQ(text(list->card(customKey)->printerTemperatureText), "");

    agentSays("KV0001", R"("printerstatus":"ready")");
    list->refresh();
    ASSERT_EQ(list->printersContainer->children.size(), 4u);
    EXPECT_EQ(list->printersContainer->children[0]->visibility, Collapsed);
    EXPECT_EQ(list->printersContainer->children[1]->name, "Kovo-KV0001");
    // The pass goes on after the insertion: the custom printers' cards are still shown, and the
    // selection follows the service's selected printer.
    EXPECT_EQ(list->card(customKey)->visibility, sui::Visible);
    EXPECT_EQ(list->card(secondKey)->visibility, sui::Visible);
    EXPECT_EQ(list->getSelectedPrinterName(), kit.printers().getSelectedPrinterKey());

    // A removed printer's card is collapsed, kept, and comes back with its printer.
    kit.printers().removePrinter(secondKey);
    list->refreshStatus();
    EXPECT_EQ(list->card(secondKey)->visibility, Collapsed);
    EXPECT_EQ(list->printersContainer->children.size(), 4u);
    EXPECT_FALSE(list->selectItem("no such printer", false));
    EXPECT_EQ(list->getSelectedPrinterName(), "");
}

TEST_F(PrinterCards, aPressOnACardSelectsItButItsArrowAndControlsDoNot)
{
    ASSERT_TRUE(list);
    agentSays("KV0001", R"("printerstatus":"ready")");
    agentSays("KV0002", R"("printerstatus":"ready")");
    start();
    Caught caught;
    list->addListener(PrinterAction::Select, &catchEvent, &caught);
    PrinterWidget* first = list->card("Kovo-KV0001");
    PrinterWidget* second = list->card("Kovo-KV0002");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(list->getSelectedPrinterName(), "Kovo-KV0001");
    kit.run(100);

    auto* arrow = second->header->findWidgetByName("arrow").get();
    ASSERT_TRUE(arrow);
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*arrow), panelstest::midY(*arrow));
    EXPECT_EQ(caught.count, 0);
    EXPECT_EQ(list->getSelectedPrinterName(), "Kovo-KV0001");
    kit.run(400);

    auto* controls = second->printerInfoControls.get();
    if (controls->isReallyVisible()) {
        panelstest::clickAt(kit.fixture, *kit.window, static_cast<int>(controls->screenPos.x + controls->size.x - 2),
            panelstest::midY(*controls));
        EXPECT_EQ(caught.count, 0);
    }

    auto* name = second->printerNameText;
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*name), panelstest::midY(*name));
    EXPECT_EQ(caught.count, 1);
    EXPECT_EQ(caught.type, PrinterAction::Select);
    EXPECT_EQ(caught.key, "Kovo-KV0002");
    EXPECT_EQ(list->getSelectedPrinterName(), "Kovo-KV0002");

    // A press on the chosen card chooses it again (the print panel then prepares the bed shown for
    // it when that bed was made for another printer); the choice stays.
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*name), panelstest::midY(*name));
    EXPECT_EQ(caught.count, 2);
    EXPECT_EQ(caught.key, "Kovo-KV0002");
    EXPECT_EQ(list->getSelectedPrinterName(), "Kovo-KV0002");
}

TEST_F(PrinterCards, theArrowFoldsAndUnfoldsTheCardWithAnAnimation)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready")");
    ASSERT_TRUE(card && card->header);
    // Agent printers start open.
    EXPECT_EQ(card->header->arrowState(), 1);
    EXPECT_EQ(card->content->visibility, sui::Visible);
    kit.run(100);
    float open = card->size.y;
    auto* arrow = card->header->findWidgetByName("arrow").get();
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*arrow), panelstest::midY(*arrow));
    EXPECT_EQ(card->header->arrowState(), 0);
    EXPECT_TRUE(card->isAnimating());
    // A second release while it animates changes nothing.
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*arrow), panelstest::midY(*arrow));
    EXPECT_EQ(card->header->arrowState(), 0);
    kit.run(500);
    EXPECT_FALSE(card->isAnimating());
    EXPECT_EQ(card->content->visibility, Collapsed);
    EXPECT_LT(card->size.y, open);
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*arrow), panelstest::midY(*arrow));
    kit.run(500);
    EXPECT_EQ(card->header->arrowState(), 1);
    EXPECT_EQ(card->content->visibility, sui::Visible);
    EXPECT_FLOAT_EQ(card->size.y, open);
    // Unfolding an open drawer at once shows the state again and changes nothing.
    EXPECT_FALSE(card->header->expandPanel(true));
    EXPECT_EQ(card->header->arrowState(), 1);
}

TEST_F(PrinterCards, aFinishedPrintShowsItsNoticeOnceAndKeepsItsTemperatureCurrent)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":180.0)");
    ASSERT_TRUE(card);
    const std::string jobId = printOn(*card, 600);
    EXPECT_EQ(card->cardState(), PrinterWidget::PrintStarted);
    EXPECT_EQ(card->shownJobId(), jobId);

    agentSays("KV0001", R"("printerstatus":"printing","extruder0temp":205.0,"jobuuid":")" + jobId + R"(")");
    list->refreshStatus();
    EXPECT_EQ(card->cardState(), PrinterWidget::PrintRunning);
    EXPECT_TRUE(list->anyPrinterActive());
    list->selectPrintJob(jobId);
    EXPECT_EQ(card->printerJobPreviewContainer->styles->normal, card->jobPreviewOverStyle);
    list->selectPrintJob("");
    EXPECT_EQ(card->printerJobPreviewContainer->styles->normal, card->jobPreviewNormalStyle);

    // The printer reports the job finished: so does the card, and its notice says so.
    agentSays("KV0001", R"("printerstatus":"finished","extruder0temp":150.0,"jobuuid":")" + jobId + R"(")");
    list->refreshStatus();
    EXPECT_EQ(card->cardState(), PrinterWidget::Idle);
    EXPECT_TRUE(card->printFinishedNoticeShown());
    auto cards = kit.design->notificationManager->stackedCards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards.front()->name, "Kovo-KV0001");
    EXPECT_EQ(noticeText(cards.front(), "firstMessage"), "The print is finished.");
    list->refreshStatus();
    EXPECT_EQ(kit.design->notificationManager->stackedCards().size(), 1u);
    auto* temperature = dynamic_cast<TextLabel*>(
        dynamic_cast<Container*>(dynamic_cast<Container*>(cards.front().get())->findWidgetByName("header").get())
            ->findWidgetByName("temperature").get());
    ASSERT_TRUE(temperature);
    EXPECT_EQ(temperature->getText(), "150\u00a0°C / 302\u00a0°F");
    EXPECT_TRUE(list->anyPrinterActive());
}

TEST_F(PrinterCards, aNoticesTitleCarriesItsSeparatorOnlyWithATemperature)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":180.0)");
    ASSERT_TRUE(card);
    const std::string jobId = printOn(*card, 600);
    agentSays("KV0001", R"("printerstatus":"printing","extruder0temp":205.0,"jobuuid":")" + jobId + R"(")");
    list->refreshStatus();

    // The printer finishes, then its readings come and go: the notice's title has its dash
    // exactly while a temperature follows it.
    struct Reading {
        const char* status;
        const char* temperature;
        const char* title;
        const char* shown;
    };
    const Reading readings[] = {
        { "finished", "1e30", "Kovo-KV0001", "" },
        { "finished", "150.0", "Kovo-KV0001 - ", "150\u00a0°C / 302\u00a0°F" },
        { "ready", "-1e12", "Kovo-KV0001", "" },
        { "ready", "25.5", "Kovo-KV0001 - ", "26\u00a0°C / 78\u00a0°F" },
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.temperature);
        agentSays("KV0001", std::string(R"("printerstatus":")") + r.status + R"(","extruder0temp":)" + r.temperature
                                + R"(,"jobuuid":")" + jobId + R"(")");
        list->refreshStatus();
        auto cards = kit.design->notificationManager->stackedCards();
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(noticeText(cards.front(), "title"), r.title);
        EXPECT_EQ(noticeText(cards.front(), "temperature"), r.shown);
    }
}

TEST_F(PrinterCards, aJobThatEndedEarlySaysHowOnTheCardAndInItsNoticeNeverFinished)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":30.0)");
    ASSERT_TRUE(card);
    struct Case {
        std::uint32_t end;
        std::string reason;
        const char* cardText;
        const char* notice;  // the reason on the card and in the notice; null: neither
    };
    const Case cases[] = {
        { PSAPrintJob::kInterrupted, packedReason("printAgentNotRunning"), "Interrupted",
          "Print interrupted: the printer agent is not running" },
        { PSAPrintJob::kNotSent, packedReason("printSendNoAnswer"), "Could not be sent",
          "Could not be sent: the printer agent does not respond" },
        { PSAPrintJob::kStopped, "", "Stopped", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cardText);
        for (const auto& notice : kit.design->notificationManager->stackedCards())
            if (auto* holder = dynamic_cast<Container*>(notice->parent))
                holder->removeChild(notice.get());
        const std::string jobId = printOn(*card, 3600);
        list->refreshStatus();
        EXPECT_EQ(card->cardState(), PrinterWidget::PrintStarted);

        // The agent's "ready" alone ends nothing; the job's end does.
        agentSays("KV0001", R"("printerstatus":"ready","extruder0temp":30.0)");
        list->refreshStatus();
        EXPECT_EQ(card->cardState(), PrinterWidget::PrintStarted);
        ASSERT_TRUE(kit.printers().endPrintJob(jobId, c.end, c.reason));
        list->refreshStatus();
        EXPECT_EQ(card->cardState(), PrinterWidget::Idle);
        EXPECT_EQ(card->statusText(), c.cardText);
        EXPECT_EQ(card->endReasonText(), c.notice ? c.notice : "");
        EXPECT_EQ(card->printerStatusText->getColor().Get(), CIwColour::fromPacked(0xff2a2ab0).Get());
        auto notices = kit.design->notificationManager->stackedCards();
        ASSERT_EQ(notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(noticeText(notices.front(), "firstMessage"), c.notice);
            EXPECT_NE(noticeText(notices.front(), "firstMessage"), "The print is finished.");
        }
        // The note stays while the printer idles, and goes when it is busy again.
        list->refreshStatus();
        EXPECT_EQ(card->statusText(), c.cardText);
        if (c.end == PSAPrintJob::kInterrupted) {
            kit.window->invalidate();
            kit.run(400);
            ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/interrupted.png"));
        }
    }
    // Busy again with something else (a heater command): no countdown of the job that ended.
    agentSays("KV0001", R"("printerstatus":"printing","extruder0temp":30.0)");
    list->refreshStatus();
    EXPECT_EQ(card->statusText(), "Printing");
    EXPECT_EQ(card->endReasonText(), "");
}

TEST_F(PrinterCards, aCardEndsUnderItsButtons)
{
    ASSERT_TRUE(list);
    agentSays("KV0001", R"("printerstatus":"ready","extruder0temp":24.0)");
    start();
    list->refreshStatus();
    kit.window->invalidate();
    kit.run(200);
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);
    // No hidden row keeps room under the buttons: the card's bottom is the controls' bottom
    // plus the body's padding.
    const float controlsBottom = card->printerInfoControls->screenPos.y + card->printerInfoControls->size.y;
    const float cardBottom = card->screenPos.y + card->size.y;
    EXPECT_LE(cardBottom - controlsBottom, 14.0f) << "controls end at " << controlsBottom << ", card at " << cardBottom;
}

// The selected printer's card offers every control at once: the tools, the filament change, the
// G-code save and the print. Each keeps its own room, whole, inside the card.
TEST_F(PrinterCards, aCardsControlsNeitherOverlapNorLeaveIt)
{
    ASSERT_TRUE(list);
    // The room the print panel gives its cards: 320 pt less 16 pt of padding either side.
    kit.place(list, 288.0f);
    agentSays("KV0001", R"("printerstatus":"ready","extruder0temp":24.0)");
    start();
    list->refreshStatus();
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);
    for (const auto& w : { card->printButton, card->exportGcodeButton, card->changeFilamentButton })
        w->visibility = sui::Visible;
    kit.window->invalidate();
    kit.run(200);
    std::vector<Widget*> shown;
    for (const auto& w : { card->printerHomeIcon, card->printerManualIcon, card->printerMaintenanceIcon, card->changeFilamentButton,
             card->exportGcodeButton, card->printButton })
        if (w && w->isReallyVisible())
            shown.push_back(w.get());
    ASSERT_GE(shown.size(), 4u);
    auto box = [](const Widget* w) { return std::array<float, 4> { w->screenPos.x, w->screenPos.y, w->screenPos.x + w->size.x, w->screenPos.y + w->size.y }; };
    const auto cardBox = box(card);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto a = box(shown[i]);
        EXPECT_TRUE(a[0] >= cardBox[0] && a[1] >= cardBox[1] && a[2] <= cardBox[2] && a[3] <= cardBox[3]) << shown[i]->name << " leaves the card";
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const auto b = box(shown[j]);
            const bool apart = a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
            EXPECT_TRUE(apart) << shown[i]->name << " overlaps " << shown[j]->name;
        }
    }
    ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/controls.png"));
}

TEST_F(PrinterCards, screenshotOfCardsInSeveralStates)
{
    ASSERT_TRUE(list);
    agentSays("KV0001", R"("printerstatus":"ready","extruder0temp":24.0)");
    agentSays("KV0002", R"("printerstatus":"printing","extruder0temp":205.3)");
    agentSays("KV0003", R"("printerstatus":"paused","extruder0temp":41.0)");
    agentSays("KV0004", R"("printerstatus":"error","extruder0temp":22.0)");
    kit.printers().addCustPrinter(customPrinter("Workshop", "?"));
    start();
    list->refreshStatus();
    list->card("Kovo-KV0002")->estimatedPrintTime = 3725.0;
    list->card("Kovo-KV0002")->setStartTime(nowMillis() - 500);
    list->refreshStatus();
    kit.window->invalidate();
    kit.run(200);
    std::string path = sui::testkit::outputDir("printui_printercards") + "/cards.png";
    ASSERT_TRUE(sui::testkit::screenshot(*kit.window, path));
}

}  // namespace

// A job's end reason reads in the language chosen, on the card and after a change of language:
// no English reason is left in a translated line, and no placeholder; the printer's own words
// stay as it gave them.
TEST_F(PrinterCards, aJobsEndReasonReadsInEachLanguageAndFollowsAChange)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":30.0)");
    ASSERT_TRUE(card);
    const std::string jobId = printOn(*card, 3600);
    list->refreshStatus();
    ASSERT_TRUE(kit.printers().endPrintJob(jobId, PSAPrintJob::kInterrupted,
                                           packedReason("printEndPrinterErrorNamed", { "thermal runaway" })));
    list->refreshStatus();
    ASSERT_EQ(card->cardState(), PrinterWidget::Idle);
    const std::string english = card->endReasonText();
    EXPECT_EQ(english, "Print interrupted: the printer reported an error: thermal runaway");

    const Lang* lang = sui::Engine::language();
    ASSERT_TRUE(lang);
    std::vector<std::string> codes = lang->getLanguages();
    ASSERT_EQ(codes.size(), 8u);
    codes.push_back("en");  // and back again
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        sui::engine().changeLanguageAndFont(code.c_str(), false);
        lang = sui::Engine::language();
        ASSERT_EQ(lang->getLanguage(), code);
        list->refreshStatus();
        const std::string line = card->endReasonText();
        SCOPED_TRACE(line);
        const std::string sentence = lang->key("printInterrupted");
        EXPECT_EQ(line.rfind(sentence.substr(0, sentence.find("%1")), 0), 0u) << "the line opens in the language";
        EXPECT_NE(line.find("thermal runaway"), std::string::npos);
        EXPECT_EQ(line.find('%'), std::string::npos) << "no placeholder left";
        EXPECT_EQ(card->statusText(), lang->key("mInterrupted"));
        if (code != "en") {
            EXPECT_EQ(line.find("printer reported"), std::string::npos) << "no English reason";
            EXPECT_EQ(line.find("printEnd"), std::string::npos) << "no bare key";
        } else {
            EXPECT_EQ(line, english);
        }
        kit.window->invalidate();
        kit.run(200);
        ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/reason-" + code + ".png"));
    }
}

namespace {

// Every label drawn on the card, the card's own included when it is one.
void drawnCardLabels(Widget* widget, std::vector<TextLabel*>& out)
{
    if (!widget || !widget->isDrawn())
        return;
    if (auto* label = dynamic_cast<TextLabel*>(widget))
        out.push_back(label);
    if (auto* container = dynamic_cast<Container*>(widget))
        for (const auto& child : container->children)
            drawnCardLabels(child.get(), out);
}

}  // namespace

// A language changed while a card shows a ready printer: at the list's next refresh every text
// of the card reads in the new language, its buttons ("Filament", "Print") and its status word
// included, whichever way the language was changed; the printer's name stays its own.
TEST_F(PrinterCards, everyTextOfTheCardFollowsALanguageChange)
{
    ASSERT_TRUE(list);
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":24.0)");
    ASSERT_TRUE(card);
    auto* filament = dynamic_cast<TextLabel*>(card->changeFilamentButton.get());
    auto* print = dynamic_cast<TextLabel*>(card->printButton.get());
    ASSERT_TRUE(filament && print);

    const Lang* lang = sui::Engine::language();
    ASSERT_TRUE(lang);
    std::vector<std::string> codes = lang->getLanguages();
    ASSERT_EQ(codes.size(), 8u);
    codes.push_back("en");
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        sui::engine().changeLanguageAndFont(code.c_str(), false);
        lang = sui::Engine::language();
        ASSERT_EQ(lang->getLanguage(), code);
        list->refreshStatus();
        EXPECT_EQ(filament->getText(), lang->key("vChangeFilament"));
        EXPECT_EQ(print->getText(), lang->key("vPrintAction"));
        EXPECT_EQ(card->statusText(), lang->key("ready"));
        std::vector<TextLabel*> labels;
        drawnCardLabels(card, labels);
        ASSERT_GE(labels.size(), 5u);
        for (TextLabel* label : labels) {
            if (!label->getTextKey().empty()) {
                EXPECT_EQ(label->getText(), lang->key(label->getTextKey())) << label->name;
            }
        }
        kit.window->invalidate();
        kit.run(100);
        ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/language-" + code + ".png"));
    }
}

// While a print runs, the card's status (the word and the time left) fits its box in every
// language, however wide the temperature beside it: a status that needs two lines gets them in
// the card's header, and nothing of it is drawn over the job's picture below. In Spanish the time
// left used to be drawn under the picture from 38 °C on.
TEST_F(PrinterCards, aPrintingStatusFitsItsBoxInEveryLanguage)
{
    ASSERT_TRUE(list);
    // The room the print panel gives its cards.
    kit.place(list, 288.0f);
    // One of our jobs runs, so the card shows its picture below the status.
    PrinterWidget* card = cardOn(R"("printerstatus":"ready","extruder0temp":38.0)");
    ASSERT_TRUE(card && card->printerStatusText && card->header);
    const std::string jobId = printOn(*card, 3725.0);

    const Lang* lang = sui::Engine::language();
    ASSERT_TRUE(lang);
    std::vector<std::string> codes = lang->getLanguages();
    ASSERT_EQ(codes.size(), 8u);
    codes.push_back("en");
    for (const std::string& code : codes) {
        for (const char* temperature : { "38.0", "205.0" }) {
            SCOPED_TRACE(code + " at " + temperature);
            sui::engine().changeLanguageAndFont(code.c_str(), false);
            agentSays("KV0001", std::string(R"("printerstatus":"printing","extruder0temp":)") + temperature
                                    + R"(,"jobuuid":")" + jobId + R"(")");
            list->refreshStatus();
            kit.window->invalidate();
            kit.run(100);
            TextLabel* status = card->printerStatusText;
            std::string text = status->getText();
            ASSERT_NE(text.find(':'), std::string::npos) << "the time left is shown: " << text;
            ASSERT_TRUE(status->getFont());
            const float needed = status->getFont()->calculateSize(text, status->getFontSize(), CIwFVec2(status->size.x, 100000.0f), 0).y;
            EXPECT_LE(needed, status->size.y + 0.5f) << "\"" << text << "\" needs " << needed << " but has " << status->size.y;
            const float statusBottom = status->screenPos.y + status->size.y;
            const float headerBottom = card->header->screenPos.y + card->header->size.y;
            EXPECT_LE(statusBottom, headerBottom + 0.5f) << "the status leaves the card's header";
            const Widget* picture = card->printerJobPreviewContainer.get();
            ASSERT_TRUE(picture && picture->isReallyVisible());
            EXPECT_LE(statusBottom, picture->screenPos.y) << "the status runs over the job's picture";
            // The temperature keeps its whole text beside it.
            const float temperatureRight = card->printerTemperatureText->screenPos.x + card->printerTemperatureText->size.x;
            EXPECT_LE(status->screenPos.x + status->size.x, card->printerTemperatureText->screenPos.x + 0.5f);
            EXPECT_LE(temperatureRight, card->screenPos.x + card->size.x);
        }
        ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("printui_printercards") + "/printing-" + code + ".png"));
    }
}
