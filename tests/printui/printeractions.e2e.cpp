// One print from a printer card, end to end against the stand-in printer agent: a sliced bed,
// Print on the agent printer's card ("kovostart"), pause, resume, the finished print's notice,
// and stop; plus the cases where Print must send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "printing/PrintProfileManager.h"
#include "printui/PrintPanelPrinterActions.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/BackStack.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printui/MainScreenKit.h"

using namespace sui;

namespace {

// Runs the print panel's printer cards and their action handlers against a real agent process. A
// button press or a hand-built event goes through the handlers to the printing service, whose link
// thread sends the command; the agent's replies come back through Poll and change the card. A test
// waits for the agent's printer, then calls start(), then looks up its card, and any sliced bed
// must be ready before it is printed. The job id in currentJob links the bed list to the handlers.
// Checks read the card, the notices, the alerts and the agent's request log.
class PrinterActionsTest : public ::testing::Test {
protected:
    PrinterActionsTest()
    {
        // A process takes its environment when it is launched, so the speed must be set before the
        // agent starts.
        agentEnv.set("T3D_AGENT_SPEED", "5");
        // Fatal assertions cannot be used in a constructor, so the result is kept and each test
        // asserts it first.
        agentStarted = agentEnv.start();
        kit = std::make_unique<printuitest::MainScreenKit>(900, 700);
        // Long enough for a stand-in agent on a heavily loaded machine to answer every exchange;
        // the test of a stalled agent shortens it.
        PSALink::setExchangeDeadlineMs(15000);
        futils::makeDirectory(printers().jobFolder());
        // The cast leaves the list null if the main file has no such panel, which the tests assert
        // before they use it.
        list = std::dynamic_pointer_cast<PrinterInfoList>(kit->file.widgets["printerInfoList"]);
        if (list)
            kit->place(list, 360.0f);
    }
    ~PrinterActionsTest() override
    {
        // The kit goes first, while the agent is still there. Left to member order, it would
        // outlive the handlers and the list.
        kit.reset();
        // The time limit is shared by the whole process, so it is put back for the tests that
        // follow.
        PSALink::setExchangeDeadlineMs(5000);
    }

    // The reference is good for as long as the kit lives.
    PrinterManager& printers() { return kit->printers(); }

    // Main-loop turns (the printing service's tick, the UI's frames) until done() or the time is up.
    bool runUntil(const std::function<bool()>& done, int seconds)
    {
        // The agent is a separate process working in real time, so the limit is measured on a
        // steady real clock and not on the kit's.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is tested before the first turn, so one that already holds returns at
        // once. A condition that stays false makes this a plain wait of the given seconds.
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            printers().Poll();
            // The first waits run before start() has set up the list, so its refresh is skipped
            // while it has no container.
            if (list && list->printersContainer)
                list->refreshStatus();
            kit->run(17);
            // The real pause leaves the agent and the link's thread time to work between turns.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // To be called once the agent's printer is registered, because the tests look for its card
    // straight afterwards.
    void start()
    {
        list->init(kit->design.get());
        PrintPanelPrinterActions::Hooks hooks;
        hooks.screen = kit->design.get();
        hooks.list = list.get();
        // The handlers ask for the id at the time of each action, so a later change of currentJob
        // takes effect without wiring again.
        hooks.currentJobId = [this] { return currentJob; };
        hooks.fullRefresh = [this] {
            list->refresh();
            list->refreshStatus();
        };
        actions.wire(hooks);
        kit->show();
    }

    // A bed with a sliced cube, selected in the bed list, as the print panel leaves it.
    std::shared_ptr<PSAPrintJob> slicedBed()
    {
        // Returns while the job may still be slicing; callers wait for kReady or kError. Null
        // means that the profile gave no settings for the selected printer.
        PrintProfileManager profiles;
        PSAPrinter selected = printers().getCurrentSelectedPrinter();
        std::string settings;
        if (!profiles.settingsTextFor("Standard (PLA)", &selected, settings))
            return nullptr;
        // createPrintJob returns a position in the job list, so the id has to be read from the
        // list before the job can be fetched.
        int index = printers().createPrintJob(settings);
        auto job = printers().getPrintJob(printers().getPrintJobList().at(static_cast<size_t>(index)));
        job->triangles = printingtest::cubeTriangles();
        selectBed(job->id);
        return job;
    }

    // Returns nothing because a fatal assertion needs a void function; on failure it leaves the
    // list unselected and the test goes on.
    void selectBed(const std::string& id)
    {
        currentJob = id;
        // A null parent passes through the cast and gives null again, so a missing level anywhere
        // in the chain ends at the one assertion below.
        auto child = [](Widget* parent, const char* name) -> Widget* {
            auto* c = dynamic_cast<Container*>(parent);
            return c ? c->findWidgetByName(name).get() : nullptr;
        };
        Widget* bedList = kit->file.widgets["printBedLayoutPanel"].get();
        auto* beds = dynamic_cast<SelectionList*>(child(child(bedList, "printBeds"), "bedSelectionList"));
        ASSERT_TRUE(beds);
        // The item carries the job's id as its name, the same id that currentJob gives the
        // handlers.
        beds->addItem(id.c_str(), "1", false, nullptr);
        beds->selectItem(id.c_str(), false);
    }

    void press(const std::shared_ptr<Widget>& button)
    {
        ASSERT_TRUE(button && button->isReallyVisible()) << (button ? button->name : "none");
        // Showing or hiding buttons can move the others, so the window is laid out afresh before
        // the button's position is read.
        kit->window->invalidate();
        kit->run(50);
        panelstest::clickAt(kit->fixture, *kit->window, panelstest::midX(*button), panelstest::midY(*button));
    }

    int count(const std::string& prefix) const
    {
        auto lines = agentEnv.requests();
        // A line counts if it starts with the prefix. The prefixes used include the closing quote
        // of the command's name, so a longer name with the same beginning is not counted.
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
            [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    std::string status(PrinterWidget* card) { return card->printerStatusText->getText(); }

    // Declared first and so destroyed last: the agent outlives everything that talks to it.
    printingtest::AgentEnvironment agentEnv;
    bool agentStarted { false };
    std::unique_ptr<printuitest::MainScreenKit> kit;
    std::shared_ptr<PrinterInfoList> list;
    PrintPanelPrinterActions actions;
    std::string currentJob;
};

// Takes one bed through two prints. The agent's speed is changed between them, so that the first
// ends soon and the second is still running when it is stopped.
TEST_F(PrinterActionsTest, aSlicedBedPrintsFromTheCardPausesResumesFinishesAndStops)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(list);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter("Kovo-KV0001"); }, 30));
    start();
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);

    auto job = slicedBed();
    ASSERT_TRUE(job);
    // Waiting for either outcome makes a failed slice end the wait at once, not after two minutes.
    ASSERT_TRUE(runUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }, 120));
    ASSERT_EQ(job->state, PSAPrintJob::kReady);
    // The print button follows the job's state at a refresh, so the card is refreshed before it is
    // checked.
    list->refreshStatus();
    EXPECT_TRUE(card->printButton->touchEnabled);

    // Print sends a copy of the bed's job through "kovostart".
    press(card->printButton);
    // The card changes within the press, before the agent has answered.
    EXPECT_EQ(card->cardState(), PrinterWidget::PrintStarted);
    std::string sentId = card->shownJobId();
    // The printed copy has an id of its own, so the bed's job stays ready for the second print
    // below.
    EXPECT_NE(sentId, job->id);
    // Commands are queued and sent by the link's own thread.
    ASSERT_TRUE(runUntil([&] { return count(R"({"command":"kovostart")") == 1; }, 20));
    // Command and job id must stand in the same request: a start for another job would not do.
    auto sent = agentEnv.requests();
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                  [&](const std::string& l) { return l.find("kovostart") != std::string::npos && l.find(sentId) != std::string::npos; }),
        sent.end());

    // The running state alone is not enough, since the next step presses the pause button.
    ASSERT_TRUE(runUntil([&] { return card->cardState() == PrinterWidget::PrintRunning && card->pausePrintButton->visibility == sui::Visible; }, 60))
        << status(card);
    EXPECT_EQ(card->printer().printerstatus, "printing");
    ASSERT_TRUE(sui::testkit::screenshot(*kit->window, sui::testkit::outputDir("printui_printeractions") + "/printing.png"));

    press(card->pausePrintButton);
    // The status comes from the agent's report, so this shows that the pause reached the printer
    // and not just the card.
    ASSERT_TRUE(runUntil([&] { return card->printer().printerstatus == "paused"; }, 30));
    EXPECT_EQ(card->startPrintButton->visibility, sui::Visible);
    // This button resumes the paused print; printButton would begin a new one.
    press(card->startPrintButton);
    ASSERT_TRUE(runUntil([&] { return card->printer().printerstatus == "printing"; }, 30));

    // Done quickly: the finished print raises its notice once.
    agentEnv.control(R"({"speed":400})");
    ASSERT_TRUE(runUntil([&] { return card->printer().printerstatus == "finished"; }, 120))
        << card->printer().printerstatus << " " << card->printer().lasterror;
    EXPECT_EQ(card->cardState(), PrinterWidget::Idle);
    EXPECT_TRUE(card->printFinishedNoticeShown());
    auto notices = kit->design->notificationManager->stackedCards();
    // A notice carries the printer's key as its name. Exactly one is expected, although many
    // refreshes have passed since the print ended.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front()->name, "Kovo-KV0001");
    kit->run(700);
    ASSERT_TRUE(sui::testkit::screenshot(*kit->window, sui::testkit::outputDir("printui_printeractions") + "/finished.png"));

    // A second print, stopped: the stop is asked first, and Cancel sends nothing. It runs slowly
    // enough that it cannot end on its own while the test, on a loaded machine, gets to the stop.
    agentEnv.control(R"({"speed":0.01})");
    press(card->printButton);
    ASSERT_TRUE(runUntil([&] { return card->printer().printerstatus == "printing" && card->stopPrintButton->isReallyVisible(); }, 60));
    // From here on alerts take their answers from the script and do not wait for a user. An answer
    // must be pushed before the press, because the question is asked during it.
    gfx::ScopedAlertScript alerts;
    gfx::AlertSink::pushAnswer(0);
    press(card->stopPrintButton);
    auto asked = gfx::AlertSink::takeRecords();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Stop the print?");
    EXPECT_EQ(asked[0].message, "The printer stops at once. A stopped print cannot be resumed.");
    // A plain wait of one second, long enough for a wrongly queued stop to be sent by the link's
    // thread.
    runUntil([] { return false; }, 1);
    EXPECT_EQ(count(R"({"command":"kovostop")"), 0);
    EXPECT_EQ(card->printer().printerstatus, "printing");

    gfx::AlertSink::pushAnswer(1);
    press(card->stopPrintButton);
    ASSERT_EQ(gfx::AlertSink::takeRecords().size(), 1u);
    // The status passes through "stopping", so leaving "printing" is not yet the end of the stop.
    ASSERT_TRUE(runUntil([&] { return card->printer().printerstatus != "printing" && card->printer().printerstatus != "stopping"; }, 30))
        << card->printer().printerstatus;
    // The stopped job reads "Stopped", never "Finished", and raises no second notice.
    ASSERT_TRUE(runUntil([&] { return card->statusText() == "Stopped"; }, 30)) << card->statusText();
    EXPECT_EQ(kit->design->notificationManager->stackedCards().size(), 1u);
    ASSERT_TRUE(sui::testkit::screenshot(*kit->window, sui::testkit::outputDir("printui_printeractions") + "/stopped.png"));

    // The totals cover the whole test: two prints, one pause, one resume and one stop. A single
    // stop from two presses shows that the cancelled one sent nothing.
    ASSERT_TRUE(runUntil([&] { return count(R"({"command":"kovostop")") == 1; }, 20));
    EXPECT_EQ(count(R"({"command":"kovostart")"), 2);
    EXPECT_EQ(count(R"({"command":"kovopause")"), 1);
    EXPECT_EQ(count(R"({"command":"kovounpause")"), 1);
    EXPECT_EQ(count(R"({"command":"kovostop")"), 1);
}

// The end of the agent must reach the card, the job and the notice alike, and the job must keep
// that ending.
TEST_F(PrinterActionsTest, aKilledAgentInterruptsThePrintOnCardTileAndNoticeNeverFinished)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(list);
    agentEnv.control(R"({"speed":1})");
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter("Kovo-KV0001"); }, 30));
    start();
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);
    auto bed = slicedBed();
    ASSERT_TRUE(bed);
    ASSERT_TRUE(runUntil([&] { return bed->state == PSAPrintJob::kReady || bed->state == PSAPrintJob::kError; }, 120));
    ASSERT_EQ(bed->state, PSAPrintJob::kReady);
    list->refreshStatus();
    press(card->printButton);
    // The id is kept now because the job is looked up by it after the card has gone back to idle.
    const std::string sentId = card->shownJobId();
    ASSERT_TRUE(runUntil([&] { return card->cardState() == PrinterWidget::PrintRunning; }, 60)) << card->statusText();
    // Manual moves and another print wait while the job runs.
    EXPECT_FALSE(card->printButton->isReallyVisible() && card->printButton->touchEnabled);
    EXPECT_TRUE(printers().printerHasRunningJob("Kovo-KV0001"));

    ::kill(agentEnv.process().pid(), SIGKILL);
    // The process is waited for, so it is gone before the card is watched. SIGKILL cannot be
    // caught, so the agent has no chance to report the end of the print.
    agentEnv.process().wait();
    ASSERT_TRUE(runUntil([&] { return card->cardState() == PrinterWidget::Idle; }, 60)) << card->statusText();
    EXPECT_EQ(card->statusText(), "Interrupted");
    EXPECT_EQ(card->endReasonText(), "Print interrupted: the printer agent is not running");
    // An ended job stays in the service and can still be fetched by its id.
    auto sent = printers().getPrintJob(sentId);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->state, PSAPrintJob::kInterrupted);
    // The job's tile reads the same word.
    EXPECT_EQ(sent->getCurrentStateMessage(), "mInterrupted");
    // An interrupted job no longer counts as running, which frees the printer for other work.
    EXPECT_FALSE(printers().printerHasRunningJob("Kovo-KV0001"));
    auto notices = kit->design->notificationManager->stackedCards();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front()->name, "Kovo-KV0001");
    kit->run(700);
    ASSERT_TRUE(sui::testkit::screenshot(*kit->window, sui::testkit::outputDir("printui_printeractions") + "/interrupted.png"));
    // Whatever comes later, it never turns into a finished print.
    runUntil([] { return false; }, 2);
    EXPECT_EQ(sent->state, PSAPrintJob::kInterrupted);
    EXPECT_NE(card->statusText(), "Finished");
}

// SIGSTOP freezes the agent without ending it: its connections stay open but nothing answers, so
// the time limit has to end the exchange.
TEST_F(PrinterActionsTest, aSendToAStalledAgentFailsWithItsReasonOnTheCard)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(list);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter("Kovo-KV0001"); }, 30));
    start();
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);
    auto bed = slicedBed();
    ASSERT_TRUE(bed);
    ASSERT_TRUE(runUntil([&] { return bed->state == PSAPrintJob::kReady || bed->state == PSAPrintJob::kError; }, 120));
    list->refreshStatus();

    // A stalled agent's send fails after the exchange's time limit, kept short here.
    PSALink::setExchangeDeadlineMs(1000);
    ::kill(agentEnv.process().pid(), SIGSTOP);
    // The press must not wait for the exchange, or the window would hang for as long as the agent
    // is silent.
    press(card->printButton);
    // The press has returned before the agent could answer: the send runs on its own.
    EXPECT_EQ(card->cardState(), PrinterWidget::PrintStarted);
    ASSERT_TRUE(runUntil([&] { return card->cardState() == PrinterWidget::Idle; }, 60)) << card->statusText();
    EXPECT_EQ(card->statusText(), "Could not be sent");
    const std::string text = card->endReasonText();
    // Which of the two reasons appears depends on what notices the silence first, so both are
    // accepted.
    EXPECT_TRUE(text == "Could not be sent: the printer agent did not answer in time"
                || text == "Could not be sent: the printer agent does not respond") << text;
    auto notices = kit->design->notificationManager->stackedCards();
    EXPECT_EQ(notices.size(), 1u);
    kit->run(700);
    ASSERT_TRUE(sui::testkit::screenshot(*kit->window, sui::testkit::outputDir("printui_printeractions") + "/notsent.png"));
    ::kill(agentEnv.process().pid(), SIGCONT);
}

// The handlers are called with hand-built events, so that they have to refuse by themselves even
// where a card's button would be disabled.
TEST_F(PrinterActionsTest, printSendsNothingForABedWithoutGcodeOrAPrinterTheAgentDoesNotDrive)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(list);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter("Kovo-KV0001"); }, 30));
    PSAPrinter custom = printers().getEmptyTemplate("Workshop", "W1");
    custom.myPrinterName = "Workshop";
    // The custom printer is added before start(), so the list has a card for it when it is looked
    // up below.
    std::string customKey = printers().addCustPrinter(custom);
    start();
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);
    // The job has no model; its states are set by hand in the cases below.
    int index = printers().createPrintJob("{}");
    std::string id = printers().getPrintJobList().at(static_cast<size_t>(index));
    selectBed(id);
    list->refreshStatus();

    // Still slicing, or failed: the matching message shows as an alert that waits for its OK
    // (with the failure's reason), nothing is sent and the card keeps its buttons.
    struct Case {
        std::uint32_t state;
        const char* title;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        { PSAPrintJob::kSlicing, "Not ready to print", "Wait until the print is prepared, then try again.", "" },
        { PSAPrintJob::kError, "The print could not be prepared",
          "The model could not be turned into printer instructions. Check that it fits the bed and try again.",
          "CuraEngine ended with status 1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case has its own script, so the alert of one is not counted in the next.
        gfx::ScopedAlertScript alerts;
        printers().setPrintJobState(id, c.state);
        printers().getPrintJob(id)->failureText = c.reason;
        card->stopPrintButton->visibility = sui::Visible;
        // The event points at the card's own record. The handler answers through its cancel flag,
        // checked below.
        PrinterWidgetEvent print(PrinterAction::Print, card->printerKey(), &card->record);
        print.source = card;
        actions.onPrinterPrint(print);
        EXPECT_TRUE(print.cancel);
        EXPECT_EQ(card->cardState(), PrinterWidget::Idle);
        const auto shown = gfx::AlertSink::takeRecords();
        ASSERT_EQ(shown.size(), 1u) << "the message is shown";
        EXPECT_EQ(shown[0].title, c.title);
        // The alert must begin with the fixed text; the reason may stand anywhere in it.
        EXPECT_EQ(shown[0].message.rfind(c.text, 0), 0u) << shown[0].message;
        EXPECT_NE(shown[0].message.find(c.reason), std::string::npos) << shown[0].message;
        EXPECT_EQ(Screen::getBackStack().size(), 0u) << "no dimmed layer is left behind";
    }
    EXPECT_EQ(count(R"({"command":"kovostart")"), 0);
    // A print makes a copy of the job, so a list still holding one job shows that the refusal came
    // before the copy.
    EXPECT_EQ(printers().getPrintJobList().size(), 1u) << "no copy of the job was made";

    // No current job: the event is cancelled and the card's buttons stay.
    currentJob.clear();
    // The stop button is shown by hand as a marker: a refused press must leave the card's buttons
    // as they were.
    card->stopPrintButton->visibility = sui::Visible;
    press(card->printButton);
    EXPECT_EQ(card->stopPrintButton->visibility, sui::Visible);

    // A custom printer has nobody to hear a print or a homing.
    printers().setPrintJobState(id, PSAPrintJob::kReady);
    currentJob = id;
    PrinterWidget* customCard = list->card(customKey);
    ASSERT_TRUE(customCard);
    PrinterWidgetEvent print(PrinterAction::Print, customKey, &customCard->record);
    print.source = customCard;
    actions.onPrinterPrint(print);
    EXPECT_TRUE(print.cancel);
    PrinterWidgetEvent home(PrinterAction::GoHome, customKey, &customCard->record);
    actions.onPrinterGoHome(home);
    // Commands are sent by another thread, so a second passes before their absence is checked.
    runUntil([] { return false; }, 1);
    EXPECT_EQ(count(R"({"command":"kovostart")"), 0);
    EXPECT_EQ(count(R"({"command":"sendgcodebymultiline")"), 0);
}

// The limit includes 50: a nozzle at 50.0 starts the guide, while one at 50.1 raises the alert.
TEST_F(PrinterActionsTest, calibrationWaitsForACoolNozzleAndDoneClearsThePrinter)
{
    ASSERT_TRUE(agentStarted);
    ASSERT_TRUE(list);
    ASSERT_TRUE(runUntil([&] { return printers().hasPrinter("Kovo-KV0001"); }, 30));
    start();
    std::vector<std::string> guides;
    // The hooks already wired are copied and one is replaced, so the screen, list and job hooks
    // stay as start() set them.
    PrintPanelPrinterActions::Hooks hooks = actions.hooks();
    // The hook records the key in a local list and opens no guide, so it must not be called after
    // the test ends.
    hooks.startCalibration = [&](const std::string& key) { guides.push_back(key); };
    actions.wire(hooks);
    PrinterWidget* card = list->card("Kovo-KV0001");
    ASSERT_TRUE(card);
    // A copy of the record lets the test choose the temperature without touching the registry,
    // where a status reply would overwrite it.
    PSAPrinter record = card->printer();
    record.extruder0temp = 50.0f;
    PrinterWidgetEvent calibrate(PrinterAction::Calibrate, card->printerKey(), &record);
    actions.onPrinterMaintain(calibrate);
    EXPECT_EQ(guides.size(), 1u);
    // The event holds a pointer to this record, so the same event now carries the higher
    // temperature.
    record.extruder0temp = 50.1f;
    gfx::AlertSink::setScripted(true);
    // Earlier records are thrown away so that the count below covers this one call.
    gfx::AlertSink::takeRecords();
    actions.onPrinterMaintain(calibrate);
    // The count is still one: the refused request did not reach the guide.
    EXPECT_EQ(guides.size(), 1u);
    auto alerts = gfx::AlertSink::takeRecords();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "The nozzle is still hot. Let it cool below 50\u00a0°C before calibrating the bed.");
    // Scripting was switched on by hand here, with no scope to undo it, so the sink is reset.
    gfx::AlertSink::reset();

    PrinterWidgetEvent done(PrinterAction::Done, card->printerKey(), &record);
    actions.onPrinterDone(done);
    ASSERT_TRUE(runUntil([&] { return count(R"({"command":"kovoclear")") == 1; }, 20));
}

}  // namespace
