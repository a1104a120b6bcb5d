// Print on a printer card when the bed shown was made for another printer, in the whole main window
// against the stand-in agent and the real slicing engine: a round printer with its origin at the
// bed's centre (the agent's Kovo) beside a square custom printer with its origin at a corner. What
// the printer takes is read back from the stand-in: its moves stay on its own bed and its own start
// code is there, whichever printer the bed was made for when Print was pressed. Each bed shown, and
// each G-code saved from a card, is one made for the chosen printer; a cancelled bed is prepared
// again from print mode; a send the busy printer refused leaves the card showing none of our
// design.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/NotificationManager.h"
#include "core/ResourceLocator.h"
#include "panels/PanelBar.h"
#include "panels/SlicingBarDialog.h"
#include "panels/Y3DNotification.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrintBedLayoutPanel.h"
#include "printui/PrintPanelPrinterActions.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/Image.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "sui/platform/NfdScript.h"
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

    PrintBedLayoutPanel* bedRow() const
    {
        return window->panel() ? dynamic_cast<PrintBedLayoutPanel*>(window->panel()->getPrintBedLayoutPanel()) : nullptr;
    }
    PrintBedButton* tile(const std::string& id) const
    {
        PrintBedLayoutPanel* row = bedRow();
        return row && row->bedSelectionList
                   ? dynamic_cast<PrintBedButton*>(row->bedSelectionList->findWidgetByName(id.c_str()).get())
                   : nullptr;
    }
    std::string tileText(const std::string& id) const { return tile(id) ? tile(id)->getMessage() : "<no tile>"; }

    bool gcodePreviewShows(const std::shared_ptr<PSAPrintJob>& job) const
    {
        auto* preview = dynamic_cast<GCODEModelsWidget*>(window->screen->gcodePreviewWidget);
        return preview && preview->gcodeContainer && preview->gcodeContainer == job->previewModels.lock();
    }

    // A click of the user's, laid out and drawn first.
    void clickOn(sui::Widget& widget)
    {
        window->run(50);
        panelstest::clickAt(window->fixture, *window->screen, panelstest::midX(widget), panelstest::midY(widget));
    }

    bool jobDone(const std::string& id)
    {
        auto job = printers().getPrintJob(id);
        return job && (job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError);
    }
    bool allDone(const std::vector<std::string>& ids)
    {
        for (const std::string& id : ids)
            if (!jobDone(id))
                return false;
        return true;
    }

    // A card's button as the user reaches it: its card unfolded by its arrow, the button shown and
    // enabled.
    sui::Widget* cardButton(const std::string& key, std::shared_ptr<sui::Widget> PrinterWidget::*button)
    {
        auto reachable = [](const sui::Widget* w) { return w && w->isReallyVisible() && w->touchEnabled; };
        sui::Widget* found = nullptr;
        runUntil(
            [&] {
                PrinterWidget* card = cards()->card(key);
                if (!card || !(card->*button))
                    return false;
                found = (card->*button).get();
                if (card->header && card->header->arrowState() == 0 && !card->isAnimating())
                    if (sui::Widget* arrow = card->header->findWidgetByName("arrow").get())
                        clickOn(*arrow);
                return reachable(found) && !card->isAnimating();
            },
            60);
        return reachable(found) ? found : nullptr;
    }

    // Save G-code on a card through the file window, answered with `target`: the file written,
    // or empty when none came.
    std::string saveGcodeOn(const std::string& key, const std::string& target)
    {
        sui::nfd::ScopedNfdScript dialogs;
        sui::nfd::NfdScript::pushAnswer("ok:" + target);
        sui::Widget* save = cardButton(key, &PrinterWidget::exportGcodeButton);
        if (!save)
            return "";
        clickOn(*save);
        runUntil([&] { return std::filesystem::exists(target); }, 180);
        return t3dtest::TempDir::read(target);
    }

    void shoot(const std::string& name)
    {
        sui::engine().nextFrameTime = 0;
        sui::engine().runOnce(true);
        ASSERT_TRUE(sui::testkit::screenshot(*window->screen, sui::testkit::outputDir("printui_printerchoice") + "/" + name + ".png"));
    }

    printingtest::AgentEnvironment agentEnv;
    t3dtest::TempDir dir;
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

// Two models far apart make two beds. Whichever printer is chosen, the bed shown is one made for
// it, a bed made for another printer does not say "Sliced", and Save G-code writes G-code made
// for its card's printer.
TEST_F(PrinterChoice, theBedShownAndTheGcodeSavedAreMadeForTheChosenPrinter)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter(kKovo) && printers().getSelectedPrinterKey() == kKovo; }, 60));
    const std::string square = printers().addCustPrinter(printers().getPredefinedPrinter("Square 200"));
    ASSERT_FALSE(square.empty());

    window->addBox({ 8, 8, 8 }, -40, 0);
    window->addBox({ 6, 6, 6 }, 40, 0);
    window->screen->setPrintMode();
    ASSERT_TRUE(panel() && cards() && bedRow());
    const std::vector<std::string> beds = printers().getPrintJobList();
    ASSERT_EQ(beds.size(), 2u);
    ASSERT_TRUE(runUntil([&] { return allDone(beds) && tile(beds[0]) && tile(beds[1]); }, 180));
    for (const std::string& id : beds)
        ASSERT_EQ(printers().getPrintJob(id)->state, PSAPrintJob::kReady) << printers().getPrintJob(id)->failureText;
    ASSERT_TRUE(runUntil([&] { return cards()->card(square) && cards()->card(kKovo); }, 30));

    struct Case {
        const char* what;
        std::string chosen;
        // Checks the G-code made for the chosen printer.
        std::function<void(const std::string& gcode)> madeForIt;
        const char* shot;
    };
    const Case cases[] = {
        { "the square printer chosen after the Kovo", square,
          [](const std::string& gcode) {
              // Corner origin: the models stand around the bed's middle at (100, 100), far beyond
              // the Kovo's 65 mm, and the Kovo's start code is not there.
              const Reach reach = reachOf(gcode);
              EXPECT_GT(reach.maxY, 100.0);
              EXPECT_GT(reach.radius, 100.0);
              EXPECT_EQ(gcode.find(kKovoStart), std::string::npos) << "the Kovo's start code";
          },
          "square" },
        { "the Kovo chosen again", kKovo,
          [](const std::string& gcode) {
              EXPECT_LE(reachOf(gcode).radius, 65.5) << "the print would leave the Kovo's bed";
              EXPECT_NE(gcode.find(kKovoStart), std::string::npos) << "not the Kovo's start code";
          },
          "kovo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The chosen printer's card: the bed shown is made again for it.
        PrinterWidget* card = cards()->card(c.chosen);
        ASSERT_TRUE(card);
        clickOn(*card->printerNameText);
        ASSERT_EQ(printers().getSelectedPrinterKey(), c.chosen);
        const std::string shown = printers().selectedPrintJobId;
        ASSERT_TRUE(runUntil([&] { return jobDone(shown); }, 180));
        ASSERT_TRUE(printers().getPrintJob(shown)->madeFor(printers().getPrinter(c.chosen)));
        const std::string other = shown == beds[0] ? beds[1] : beds[0];
        const PSAPrinter chosen = printers().getPrinter(c.chosen);
        ASSERT_FALSE(printers().getPrintJob(other)->madeFor(chosen));

        // The other bed was made for the printer chosen before: its tile does not say it is ready.
        ASSERT_TRUE(runUntil([&] { return tileText(shown) == "Sliced"; }, 30)) << tileText(shown);
        EXPECT_EQ(tileText(other), "For another printer");
        shoot(std::string(c.shot) + "-other-bed-not-ready");

        // Choosing that bed's tile makes it for the chosen printer too, as choosing a printer does.
        clickOn(*tile(other));
        EXPECT_EQ(printers().selectedPrintJobId, other);
        EXPECT_STREQ(bedRow()->bedSelectionList->getSelectItemName(), other.c_str());
        ASSERT_TRUE(runUntil([&] { return jobDone(other) && tileText(other) == "Sliced"; }, 180))
            << tileText(other) << " " << printers().getPrintJob(other)->failureText;
        auto job = printers().getPrintJob(other);
        ASSERT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;
        EXPECT_TRUE(job->madeFor(chosen));
        c.madeForIt(t3dtest::TempDir::read(job->gcodePath));
        // The preview and the estimates are that bed's, made for this printer.
        ASSERT_TRUE(runUntil([&] { return gcodePreviewShows(job); }, 30));
        auto* time = dynamic_cast<sui::TextLabel*>(panel()->requiredPrintTimeText);
        ASSERT_TRUE(time);
        EXPECT_EQ(time->getText(), "Print time: " + printTime(job->printTime));
        EXPECT_STREQ(bedRow()->bedSelectionList->getSelectItemName(), other.c_str());
        shoot(std::string(c.shot) + "-other-bed-chosen");

        // Save G-code on the chosen card writes that G-code.
        const std::string saved = saveGcodeOn(c.chosen, dir.file(std::string(c.shot) + ".gcode"));
        ASSERT_FALSE(saved.empty()) << "no file was written";
        c.madeForIt(saved);
    }
}

// A bed whose G-code was made for the chosen printer before its bed changed: Save G-code on its card
// prepares the bed again first, then writes G-code that fits the printer as it is now.
TEST_F(PrinterChoice, saveGcodePreparesABedMadeForAnotherPrinterFirst)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter(kKovo) && printers().getSelectedPrinterKey() == kKovo; }, 60));
    window->addBox({ 10, 10, 10 });
    window->screen->setPrintMode();
    ASSERT_TRUE(panel() && cards());
    ASSERT_TRUE(runUntil([&] { return bedReady(); }, 180));
    ASSERT_EQ(shownBed()->state, PSAPrintJob::kReady) << shownBed()->failureText;
    ASSERT_GT(reachOf(t3dtest::TempDir::read(shownBed()->gcodePath)).radius, 50.5);

    // The Kovo's bed made smaller: the bed shown no longer fits it.
    PSAPrinter smaller = printers().getPrinter(kKovo);
    smaller.bedX = smaller.bedY = 100;
    printers().addPrinter(smaller);
    ASSERT_FALSE(shownBed()->madeFor(printers().getPrinter(kKovo)));

    const std::string saved = saveGcodeOn(kKovo, dir.file("smaller.gcode"));
    ASSERT_FALSE(saved.empty()) << "Save G-code did nothing";
    EXPECT_LE(reachOf(saved).radius, 50.5) << "the G-code would leave the Kovo's bed";
    EXPECT_NE(saved.find(kKovoStart), std::string::npos);
    EXPECT_TRUE(shownBed()->madeFor(printers().getPrinter(kKovo)));
}

// Cancel while the bed is prepared for a printer: the bed is prepared again from where the user
// stands, by the card's Print, by its tile, or by the chosen card.
TEST_F(PrinterChoice, aCancelledBedIsPreparedAgainFromPrintMode)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter(kKovo) && printers().getSelectedPrinterKey() == kKovo; }, 60));
    const std::string square = printers().addCustPrinter(printers().getPredefinedPrinter("Square 200"));
    ASSERT_FALSE(square.empty());
    window->addBox({ 10, 10, 10 });
    window->screen->setPrintMode();
    ASSERT_TRUE(panel() && cards() && bedRow());
    ASSERT_TRUE(runUntil([&] { return bedReady() && cards()->card(square) && cards()->card(kKovo); }, 180));
    const std::string bed = shownBed()->id;
    auto* dialog = dynamic_cast<SlicingBarDialog*>(window->screen->slicingBarDialog.get());
    ASSERT_TRUE(dialog && dialog->cancelButton);

    // Cancel in the slicing dialog as soon as it shows.
    auto cancel = [&] {
        ASSERT_TRUE(dialog->isShown);
        clickOn(*dialog->cancelButton);
        ASSERT_TRUE(runUntil([&] { return !dialog->isShown && shownBed()->state == PSAPrintJob::kError; }, 60));
        ASSERT_TRUE(shownBed()->cancelled);
        ASSERT_TRUE(runUntil([&] { return tileText(bed) == "Cancelled"; }, 30)) << tileText(bed);
    };
    auto preparedFor = [&](const std::string& key) {
        ASSERT_TRUE(runUntil([&] { return bedReady(); }, 180));
        ASSERT_EQ(shownBed()->state, PSAPrintJob::kReady) << shownBed()->failureText;
        EXPECT_TRUE(shownBed()->madeFor(printers().getPrinter(key)));
        EXPECT_TRUE(runUntil([&] { return tileText(bed) == "Sliced"; }, 30)) << tileText(bed);
    };

    // The square printer chosen, then Print on the Kovo card, cancelled.
    clickOn(*cards()->card(square)->printerNameText);
    preparedFor(square);
    if (HasFatalFailure())
        return;
    sui::Widget* print = cardButton(kKovo, &PrinterWidget::printButton);
    ASSERT_TRUE(print);
    clickOn(*print);
    cancel();
    if (HasFatalFailure())
        return;
    shoot("cancelled");

    struct Case {
        const char* what;
        std::function<sui::Widget*()> where;
    };
    const Case cases[] = {
        { "the bed's tile", [&] { return static_cast<sui::Widget*>(tile(bed)); } },
        { "the chosen card", [&] { return static_cast<sui::Widget*>(cards()->card(kKovo)->printerNameText); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sui::Widget* target = c.where();
        ASSERT_TRUE(target);
        clickOn(*target);
        EXPECT_TRUE(dialog->isShown) << "nothing was started";
        preparedFor(kKovo);
        if (HasFatalFailure())
            return;
        // Cancelled again, from the chosen card.
        clickOn(*cards()->card(square)->printerNameText);
        cancel();
        if (HasFatalFailure())
            return;
        clickOn(*cards()->card(kKovo)->printerNameText);
        cancel();
        if (HasFatalFailure())
            return;
    }

    // The Kovo card's Print is offered, and prepares the bed and prints it.
    const std::size_t startedBefore = startedOnKovo().size();
    print = cardButton(kKovo, &PrinterWidget::printButton);
    ASSERT_TRUE(print) << "the Kovo card offers no Print for the cancelled bed";
    clickOn(*print);
    ASSERT_TRUE(dialog->isShown);
    ASSERT_TRUE(runUntil([&] { return startedOnKovo().size() > startedBefore; }, 180))
        << "nothing was sent; bed state " << shownBed()->state << " " << shownBed()->failureText;
    std::string received;
    ASSERT_TRUE(runUntil([&] { return !(received = agentEnv.receivedGcode("KV0001", startedOnKovo().back())).empty(); }, 60));
    EXPECT_LE(reachOf(received).radius, 65.5);
    EXPECT_NE(received.find(kKovoStart), std::string::npos);
    shoot("printing-after-cancel");
}

// The printer took another job between the card's last look and Print: the agent refuses ours.
// The card tells it could not be sent and shows the printer busy, with no picture of our design.
TEST_F(PrinterChoice, aSendTheBusyPrinterRefusedLeavesNoPictureOfOurDesign)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter(kKovo) && printers().getSelectedPrinterKey() == kKovo; }, 60));
    window->addBox({ 10, 10, 10 });
    window->screen->setPrintMode();
    ASSERT_TRUE(panel() && cards());
    ASSERT_TRUE(runUntil([&] { return bedReady(); }, 180));
    ASSERT_EQ(shownBed()->state, PSAPrintJob::kReady) << shownBed()->failureText;
    // The bed's picture is drawn once the slicing is over.
    ASSERT_TRUE(runUntil([&] { return !shownBed()->thumbnail.IsEmpty(); }, 60));
    sui::Widget* print = cardButton(kKovo, &PrinterWidget::printButton);
    ASSERT_TRUE(print);

    // Busy with a job of someone else's before this program hears of it.
    printers().stopPolling();
    agentEnv.control(R"({"printers":{"KV0001":{"printerstatus":"printing","jobuuid":"11111111-2222-3333-4444-555555555555"}}})");
    clickOn(*print);
    printers().pollEnabled = true;
    PrinterWidget* card = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            card = cards()->card(kKovo);
            return card && card->printFinishedNoticeShown() && card->printer().printerstatus == "printing"
                && card->statusText() == "Printing";
        },
        60))
        << (card ? card->statusText() : std::string("no card"));
    const auto notices = window->screen->notificationManager->stackedCards();
    ASSERT_EQ(notices.size(), 1u);
    auto* notice = dynamic_cast<Y3DNotification*>(notices.front().get());
    ASSERT_TRUE(notice && notice->firstMessage);
    EXPECT_EQ(notice->firstMessage->getText(), "Could not be sent: the printer refused the print: printer is busy");
    window->run(200);
    EXPECT_FALSE(card->printerJobPreviewContainer->isReallyVisible()) << "the card shows a picture of a job it never took";
    EXPECT_EQ(card->printerJobPreview->getImage(), nullptr);
    shoot("refused-busy");
}
