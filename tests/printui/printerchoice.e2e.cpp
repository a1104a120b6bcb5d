// Print on a printer card when the bed shown was made for another printer, in the whole main window
// against the stand-in agent and the real slicing engine: a round printer with its origin at the
// bed's centre (the agent's Kovo) beside a square custom printer with its origin at a corner. What
// the printer takes is read back from the stand-in: its moves stay on its own bed and its own start
// code is there, whichever printer the bed was made for when Print was pressed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "core/ResourceLocator.h"
#include "panels/SlicingBarDialog.h"
#include "printui/PrintPanelPrinterActions.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/printui/MainWindowKit.h"

using namespace sui;

namespace printerchoicetest {

printingtest::NetSession g_printerChoiceNet;

constexpr const char* kKovo = "Kovo-KV0001";
// A line only the Kovo's own start code holds: the head comes down from the top in steps.
constexpr const char* kKovoStart = "G1 Z110 F1200";

// How far from the origin the G-code's moves reach in X and Y, and how far out along each axis.
struct Reach {
    double radius = 0;
    double maxX = -1e9;
    double maxY = -1e9;
};

Reach reachOf(const std::string& gcode)
{
    Reach reach;
    double x = 0, y = 0;
    std::istringstream lines(gcode);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("G0 ", 0) != 0 && line.rfind("G1 ", 0) != 0)
            continue;
        std::istringstream words(line.substr(0, line.find(';')));
        std::string word;
        bool moved = false;
        while (words >> word) {
            if (word[0] == 'X' && word.size() > 1) {
                x = std::atof(word.c_str() + 1);
                moved = true;
            } else if (word[0] == 'Y' && word.size() > 1) {
                y = std::atof(word.c_str() + 1);
                moved = true;
            }
        }
        if (!moved)
            continue;
        reach.radius = std::max(reach.radius, std::hypot(x, y));
        reach.maxX = std::max(reach.maxX, x);
        reach.maxY = std::max(reach.maxY, y);
    }
    return reach;
}

}  // namespace printerchoicetest

namespace {

using printerchoicetest::kKovo;
using printerchoicetest::kKovoStart;
using printerchoicetest::Reach;
using printerchoicetest::reachOf;

class PrinterChoice : public ::testing::Test {
protected:
    PrinterChoice()
    {
        agentStarted = agentEnv.start();
        // The engine and the agent live in the build's resource folder.
        resources::setResourceFolder(printingtest::buildResources());
        window = std::make_unique<printuitest::MainWindow>();
        futils::makeDirectory(printers().jobFolder());
        // The printing service follows the stand-in agent as in the application.
        printers().pollEnabled = true;
        PSALink::setExchangeDeadlineMs(15000);
    }
    ~PrinterChoice() override
    {
        window.reset();
        PSALink::setExchangeDeadlineMs(5000);
        resources::setResourceFolder("");
    }

    PrinterManager& printers() { return window->screen->printerManager; }
    MultiPrintPanel* panel() { return window->panel(); }
    PrinterInfoList* cards() { return panel() ? dynamic_cast<PrinterInfoList*>(panel()->printerInfoList) : nullptr; }

    // The loop's turns, as the application runs them (its steps, the printing service's poll), and
    // a whole frame now and then, until done() holds or the time is up.
    bool runUntil(const std::function<bool()>& done, int seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int turn = 0;
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            printers().Poll();
            window->turns(34);
            if (++turn % 10 == 0) {
                sui::engine().nextFrameTime = 0;
                sui::engine().runOnce(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::shared_ptr<PSAPrintJob> shownBed() { return printers().getPrintJob(printers().selectedPrintJobId); }

    bool bedReady()
    {
        auto job = shownBed();
        return job && (job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError);
    }

    // A press on a card, as the card list raises it.
    void chooseCard(const std::string& key)
    {
        PrinterWidget* card = cards()->card(key);
        ASSERT_TRUE(card) << key;
        cards()->selectItem(key.c_str(), true);
        PrinterWidgetEvent select(PrinterAction::Select, key, &card->record);
        select.source = cards();
        cards()->dispatch(select, Event::AtTarget);
    }

    // The ids of the jobs the agent was asked to start on the Kovo, in order.
    std::vector<std::string> startedOnKovo() const
    {
        std::vector<std::string> ids;
        for (const std::string& request : agentEnv.requests()) {
            if (request.find(R"("command":"kovostart")") == std::string::npos
                || request.find(R"("kovoid":"KV0001")") == std::string::npos)
                continue;
            const std::size_t at = request.find(R"("jobuuid":")");
            if (at == std::string::npos)
                continue;
            const std::size_t from = at + 11;
            ids.push_back(request.substr(from, request.find('"', from) - from));
        }
        return ids;
    }

    void shoot(const std::string& name)
    {
        sui::engine().nextFrameTime = 0;
        sui::engine().runOnce(true);
        ASSERT_TRUE(sui::testkit::screenshot(*window->screen, sui::testkit::outputDir("printui_printerchoice") + "/" + name + ".png"));
    }

    printingtest::AgentEnvironment agentEnv;
    bool agentStarted { false };
    std::unique_ptr<printuitest::MainWindow> window;
};

}  // namespace

TEST_F(PrinterChoice, printOnACardSendsOnlyGcodeMadeForThatPrinter)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter(kKovo) && printers().getSelectedPrinterKey() == kKovo; }, 60));
    const std::string square = printers().addCustPrinter(printers().getPredefinedPrinter("Square 200"));
    ASSERT_FALSE(square.empty());

    // A 20 mm cube, in print mode for the Kovo.
    window->addBox({ 10, 10, 10 });
    window->screen->setPrintMode();
    ASSERT_TRUE(panel() && cards());
    ASSERT_TRUE(runUntil([&] { return bedReady(); }, 180));
    ASSERT_EQ(shownBed()->state, PSAPrintJob::kReady) << shownBed()->failureText;
    const std::string bedId = shownBed()->id;
    ASSERT_TRUE(runUntil([&] { return cards()->card(square) && cards()->card(kKovo); }, 30));

    struct Case {
        const char* what;
        // What the user does after the bed was last made for the Kovo, before Print on its card.
        std::function<void()> before;
        // The Kovo's bed radius when Print is pressed.
        double radius;
    };
    const Case cases[] = {
        { "the square printer's card chosen last",
          [&] {
              chooseCard(square);
              ASSERT_TRUE(runUntil([&] { return bedReady(); }, 180));
              ASSERT_EQ(shownBed()->state, PSAPrintJob::kReady) << shownBed()->failureText;
              // The bed is the square printer's now, corner origin and all.
              const Reach made = reachOf(t3dtest::TempDir::read(shownBed()->gcodePath));
              ASSERT_GT(made.maxX, 100.0);
              shoot("square-chosen");
          },
          65.0 },
        { "the Kovo's bed made smaller after the bed was made for it",
          [&] {
              PSAPrinter smaller = printers().getPrinter(kKovo);
              smaller.bedX = smaller.bedY = 100;
              printers().addPrinter(smaller);
              // Whoever asks, the printing service sends no printer a job made for another, nor
              // for itself before an edit.
              const std::string copyId = printers().clonePrintJob(printers().selectedPrintJobId);
              auto copy = printers().getPrintJob(copyId);
              ASSERT_TRUE(copy);
              EXPECT_EQ(printers().sendPrintJob(printers().getPrinter(kKovo), copy.get()), -1);
              EXPECT_EQ(copy->state, PSAPrintJob::kReady);
              printers().removePrintJob(copyId);
          },
          50.0 },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(runUntil([&] { return bedReady() && printers().getPrinter(kKovo).printerstatus != "printing"; }, 120));
        c.before();
        if (HasFatalFailure())
            return;
        const std::size_t startedBefore = startedOnKovo().size();
        // The card offers Print once it has followed the printer and the bed (its list may have
        // been built again for the edited printer).
        PrinterWidget* kovo = nullptr;
        ASSERT_TRUE(runUntil(
            [&] {
                kovo = cards()->card(kKovo);
                return kovo && kovo->printButton->isReallyVisible() && kovo->printButton->touchEnabled;
            },
            60))
            << (kovo ? kovo->statusText() : std::string("no card"));
        window->run(50);
        panelstest::clickAt(window->fixture, *window->screen, panelstest::midX(*kovo->printButton),
                            panelstest::midY(*kovo->printButton));

        // The bed is made again for the Kovo, which becomes the chosen printer, and the slicing
        // dialog says where the print goes.
        EXPECT_EQ(printers().getSelectedPrinterKey(), kKovo);
        auto* dialog = dynamic_cast<SlicingBarDialog*>(window->screen->slicingBarDialog.get());
        ASSERT_TRUE(dialog && dialog->displayText);
        EXPECT_EQ(dialog->displayText->getText(),
                  "Preparing the print for Kovo (KV0001). Printing starts as soon as it is ready.");
        if (c.radius == 65.0)
            shoot("preparing-for-kovo");

        // Once made, it goes: one job, whose G-code stays on the Kovo's bed and starts as the Kovo's.
        ASSERT_TRUE(runUntil([&] { return startedOnKovo().size() > startedBefore; }, 180))
            << "nothing was sent; bed state " << shownBed()->state << " " << shownBed()->failureText;
        const std::string sentId = startedOnKovo().back();
        std::string received;
        ASSERT_TRUE(runUntil([&] { return !(received = agentEnv.receivedGcode("KV0001", sentId)).empty(); }, 60));
        const Reach reach = reachOf(received);
        EXPECT_LE(reach.radius, c.radius + 0.5) << "the print would leave the Kovo's bed";
        EXPECT_NE(received.find(kKovoStart), std::string::npos) << "not the Kovo's start code";
        EXPECT_EQ(shownBed()->id, bedId);
        EXPECT_TRUE(shownBed()->madeFor(printers().getPrinter(kKovo)));
        if (c.radius == 65.0)
            shoot("printing-on-kovo");
    }
    EXPECT_EQ(startedOnKovo().size(), 2u);
}
