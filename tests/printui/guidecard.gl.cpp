// The printer card while a guide's work runs on the stand-in printer agent: the card names the
// work (a filament unload or load, the bed test print) and offers Stop; a Stop from the card is
// taken by the running guide as its own Cancel, never as the end of its work. The card's states
// are saved in both themes for a person to look at (<build>/test-output/printui_guidecard/).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "printing/JobFiles.h"
#include "printui/CalibrationSlideShow.h"
#include "printui/ChangeFilamentSlideShow.h"
#include "printui/PrintPanelPrinterActions.h"
#include "printui/PrinterFinishedCheck.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/PagesContainer.h"
#include "sui/TextLabel.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printui/MainScreenKit.h"

using namespace sui;

namespace {

constexpr const char* kPrinter = "Kovo-KV0001";
// The answer that confirms the question before a stop.
constexpr int kStopConfirmed = 1;

// Public: the cases of a table reach the fixture through a reference.
class GuideCardTest : public ::testing::Test {
public:
    explicit GuideCardTest(const char* theme = "light")
    {
        // Checks every 100 ms keep the waits short. The agent's replies may come late on a busy
        // machine, never not at all: a late one must not count as a missed one.
        PrinterFinishedCheck::interval = 100;
        PSALink::setExchangeDeadlineMs(15000);
        agentStarted = agentEnv.start();
        kit = std::make_unique<printuitest::MainScreenKit>(900, 700, theme);
        futils::makeDirectory(printers().jobFolder());
        list = std::dynamic_pointer_cast<PrinterInfoList>(kit->file.widgets["printerInfoList"]);
        if (list)
            kit->place(list, 360.0f);
        DesignScreen& screen = *kit->design;
        screen.changeFilamentSlideShow = screen.widgets["changeFilamentDialog"];
        screen.findPrinterWindows();
        calibration = std::dynamic_pointer_cast<CalibrationSlideShow>(screen.calibrationSlideShow);
        filament = std::dynamic_pointer_cast<ChangeFilamentSlideShow>(screen.changeFilamentSlideShow);
        if (calibration)
            calibration->init(&screen);
        if (filament)
            filament->init(&screen);
    }
    ~GuideCardTest() override
    {
        // The guides' checks read the printing service from the timer thread: they end first.
        for (const std::shared_ptr<SWindow>& guide :
             { std::static_pointer_cast<SWindow>(calibration), std::static_pointer_cast<SWindow>(filament) })
            if (guide) {
                guide->close();
                engine().removeScreen(guide);
            }
        if (calibration)
            calibration->destroy();
        if (filament)
            filament->destroy();
        calibration.reset();
        filament.reset();
        kit.reset();
        PSALink::setExchangeDeadlineMs(5000);
        PrinterFinishedCheck::interval = PrinterFinishedCheck::kIntervalMs;
    }

    PrinterManager& printers() { return kit->printers(); }
    PSAPrinter printer() { return printers().getPrinter(kPrinter); }

    // Main-loop turns (the printing service's tick, the card refresh the print panel's timer
    // makes, the UI's frames) until done() or the time is up. The limit only ends a wait that
    // will never end: on a crowded machine the agent, a process of its own, may take a minute to
    // take a job.
    bool runUntil(const std::function<bool()>& done, int seconds = 120)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            printers().Poll();
            if (list && list->printersContainer)
                list->refreshStatus();
            kit->run(17);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The card list with the print panel's actions, shown; the agent printer's card.
    PrinterWidget* startList()
    {
        if (!agentStarted || !list || !runUntil([&] { return printer().availability == PSAPrinter::kAgentPrinter; }))
            return nullptr;
        list->init(kit->design.get());
        PrintPanelPrinterActions::Hooks hooks;
        hooks.screen = kit->design.get();
        hooks.list = list.get();
        hooks.fullRefresh = [this] {
            list->refresh();
            list->refreshStatus();
        };
        actions.wire(hooks);
        kit->show();
        return list->card(kPrinter);
    }

    // A click on a button of the main window (the card) or of a guide's window.
    void press(const Screen& window, const std::shared_ptr<Widget>& button)
    {
        ASSERT_TRUE(button && button->isReallyVisible()) << (button ? button->name : "none");
        kit->run(50);
        panelstest::clickAt(kit->fixture, window, panelstest::midX(*button), panelstest::midY(*button));
        kit->run(50);
    }

    // Stop on the card, confirmed when the question comes; the question names the guide's work,
    // not a print.
    void stopFromCard(PrinterWidget& card, const std::string& workName)
    {
        gfx::AlertSink::pushAnswer(kStopConfirmed);
        press(*kit->window, card.stopPrintButton);
        const std::vector<gfx::AlertRecord> asked = gfx::AlertSink::takeRecords();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Stop the printer?");
        EXPECT_EQ(asked[0].message, "The printer stops at once and leaves this work unfinished: " + workName + ".");
    }

    int count(const std::string& prefix) const
    {
        auto lines = agentEnv.requests();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
            [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The G-code texts the agent was sent, oldest first.
    std::vector<std::string> gcodeSent() const
    {
        std::vector<std::string> out;
        for (const std::string& line : agentEnv.requests())
            if (line.find(R"("command":"sendgcodebymultiline")") != std::string::npos)
                out.push_back(line);
        return out;
    }

    static std::string status(const PrinterWidget& card) { return card.statusText(); }

    void save(const std::string& name)
    {
        kit->window->invalidate();
        kit->run(100);
        EXPECT_TRUE(testkit::screenshot(*kit->window, testkit::outputDir("printui_guidecard") + "/" + name + ".png"));
    }

    printingtest::AgentEnvironment agentEnv;
    bool agentStarted { false };
    gfx::ScopedAlertScript alerts;
    std::unique_ptr<printuitest::MainScreenKit> kit;
    std::shared_ptr<PrinterInfoList> list;
    PrintPanelPrinterActions actions;
    std::shared_ptr<CalibrationSlideShow> calibration;
    std::shared_ptr<ChangeFilamentSlideShow> filament;
};

// One guide's work: how the test starts it, what the card says while it runs, where the guide
// stands once the card's Stop has reached it, and whether the guide then cools the nozzle.
class printui_guidecard : public GuideCardTest {
public:
    struct Work {
        const char* name;
        std::function<std::shared_ptr<SWindow>(printui_guidecard&)> begin;
        const char* cardText;
        std::function<bool(printui_guidecard&)> cancelled;
        bool coolsNozzle;
    };

    template <class Guide>
    static bool on(const Guide& guide, const std::shared_ptr<Widget>& page)
    {
        return guide.pages && page && guide.pages->currentPage == page;
    }

    std::shared_ptr<SWindow> openFilament()
    {
        kit->design->startChangeFilamentSlideShow(kPrinter);
        testkit::pushFocusGained(*filament);
        kit->run(100);
        return filament;
    }
    std::shared_ptr<SWindow> openCalibration()
    {
        kit->design->startCalibrationSlideShow(kPrinter);
        testkit::pushFocusGained(*calibration);
        kit->run(100);
        return calibration;
    }
};

}  // namespace

TEST_F(printui_guidecard, theCardNamesEachGuidesWorkOffersStopAndTheGuideTakesTheStopAsItsCancel)
{
    using T = printui_guidecard;
    const Work works[] = {
        { "unload",
          [](T& t) {
              auto window = t.openFilament();
              t.press(*window, t.filament->navigationUnloadFilamentButton);
              t.press(*window, t.filament->removeFilamentUnloadButton);
              return window;
          },
          "Unloading filament",
          [](T& t) { return T::on(*t.filament, t.filament->removeFilamentDialog) && t.filament->removeFilamentUnloadButton->isReallyVisible(); },
          true },
        { "load",
          [](T& t) {
              auto window = t.openFilament();
              t.press(*window, t.filament->navigationLoadFilamentButton);
              for (int page = 0; page < 3; ++page)
                  t.press(*window, t.filament->nextButton);
              t.press(*window, t.filament->loadFilamentLoadButton);
              return window;
          },
          "Loading filament",
          [](T& t) { return T::on(*t.filament, t.filament->loadFilamentDialog) && t.filament->loadFilamentLoadButton->isReallyVisible(); },
          true },
        { "bed test",
          [](T& t) {
              auto window = t.openCalibration();
              t.press(*window, t.calibration->startButton);
              return window;
          },
          "Bed test print",
          // The start again, saying the test was cancelled: not the question how it came off.
          [](T& t) { return T::on(*t.calibration, t.calibration->startDialog) && t.calibration->testCancelledNote->isReallyVisible(); },
          false },
    };

    PrinterWidget* card = startList();
    ASSERT_TRUE(card);
    for (const Work& work : works) {
        SCOPED_TRACE(work.name);
        // Slow enough that the work cannot end while the test looks at the card.
        agentEnv.control(R"({"speed":0.01})");
        ASSERT_TRUE(runUntil([&] { return printer().printerstatus == "ready"; }));
        const size_t sendsBefore = gcodeSent().size();
        std::shared_ptr<SWindow> guide = work.begin(*this);
        ASSERT_TRUE(guide);
        ASSERT_TRUE(runUntil([&] { return status(*card) == work.cardText; })) << status(*card);
        // Only Stop: the guide cannot pause, and the work has no picture of a print.
        ASSERT_TRUE(runUntil([&] { return card->stopPrintButton->isReallyVisible(); }));
        EXPECT_EQ(card->printerInfoLiveControls->visibility, sui::Visible);
        EXPECT_EQ(card->pausePrintButton->visibility, sui::Collapsed);
        EXPECT_EQ(card->startPrintButton->visibility, sui::Collapsed);
        EXPECT_EQ(card->printerJobPreviewContainer->visibility, sui::Collapsed);
        EXPECT_EQ(card->printButton->visibility, sui::Collapsed);
        // The card names the work as soon as its text is queued for the agent; the agent takes
        // it on the link's own turn.
        EXPECT_TRUE(runUntil([&] { return gcodeSent().size() == sendsBefore + 1; })) << gcodeSent().size();

        const int stopsBefore = count(R"({"command":"kovostop")");
        stopFromCard(*card, work.cardText);
        ASSERT_TRUE(runUntil([&] { return count(R"({"command":"kovostop")") == stopsBefore + 1; }));
        // The guide leaves its progress page as its own Cancel does.
        ASSERT_TRUE(runUntil([&] { return work.cancelled(*this); }));
        ASSERT_TRUE(runUntil([&] { return status(*card) == "Ready" && card->printerInfoControls->visibility == sui::Visible; })) << status(*card);
        if (work.coolsNozzle)
            EXPECT_TRUE(runUntil([&] { return gcodeSent().size() == sendsBefore + 2 && gcodeSent().back().find("M104 S0") != std::string::npos; }));
        else
            EXPECT_EQ(gcodeSent().size(), sendsBefore + 1);
        // The calibration guide's check goes on looking at the stopped printer: its later posts
        // leave the guide where it is.
        if (guide == calibration) {
            const std::uint64_t seen = calibration->finishedCheck().looks();
            ASSERT_TRUE(runUntil([&] { return calibration->finishedCheck().looks() >= seen + 2; }));
            kit->run(50);
        }
        EXPECT_TRUE(work.cancelled(*this));
        EXPECT_EQ(count(R"({"command":"kovostop")"), stopsBefore + 1);

        guide->close();
        engine().removeScreen(guide);
        kit->run(50);
    }
}

// A load that runs to its end: the guide's heater-off after it is the load's last step. Until the
// printer stands idle again the card names the load and offers its Stop; it never says the printer
// prints something without offering Stop for it.
TEST_F(printui_guidecard, theEndOfALoadIsNamedWithItsStopUntilThePrinterStandsIdle)
{
    PrinterWidget* card = startList();
    ASSERT_TRUE(card);
    agentEnv.control(R"({"speed":200})");
    ASSERT_TRUE(runUntil([&] { return printer().printerstatus == "ready" && status(*card) == "Ready"; })) << status(*card);
    const size_t sendsBefore = gcodeSent().size();
    std::shared_ptr<SWindow> guide = openFilament();
    press(*guide, filament->navigationLoadFilamentButton);
    for (int page = 0; page < 3; ++page)
        press(*guide, filament->nextButton);
    press(*guide, filament->loadFilamentLoadButton);

    // What the card says at every refresh while the printer works, until it stands idle after
    // the heater-off.
    std::set<std::string> shown;
    auto look = [&] {
        if (card->printerInfoLiveControls->visibility == sui::Visible)
            shown.insert(status(*card) + (card->stopPrintButton->visibility == sui::Visible ? ", Stop" : ", no Stop"));
    };
    ASSERT_TRUE(runUntil([&] {
        look();
        return printui_guidecard::on(*filament, filament->loadedDialog);
    }));
    ASSERT_TRUE(runUntil([&] {
        look();
        const std::uint64_t last = printers().lastGcodeSend(kPrinter);
        return gcodeSent().size() == sendsBefore + 2
            && printers().gcodeSendEnd(kPrinter, last) == PrinterManager::SendEnd::Ended && status(*card) == "Ready";
    })) << status(*card);
    EXPECT_NE(gcodeSent().back().find("M104 S0"), std::string::npos) << gcodeSent().back();
    EXPECT_EQ(shown, std::set<std::string> { "Loading filament, Stop" });
    guide->close();
    engine().removeScreen(guide);
    kit->run(50);
}

// The card's states in one theme: ready, a guide's work with its Stop, a print with Pause and
// Stop, and the same print paused.
class printui_guidecard_themes : public GuideCardTest, public ::testing::WithParamInterface<const char*> {
protected:
    printui_guidecard_themes() : GuideCardTest(GetParam()) {}
};

TEST_P(printui_guidecard_themes, cardStatesAreSavedForBothThemes)
{
    const std::string theme = GetParam();
    PrinterWidget* card = startList();
    ASSERT_TRUE(card);
    agentEnv.control(R"({"speed":0.01})");
    ASSERT_TRUE(runUntil([&] { return status(*card) == "Ready"; })) << status(*card);
    save("ready_" + theme);

    // A guide's work, as the filament guide sends it.
    printers().sendPrintJob(printer(), std::string("M104 S210\nG92 E0\nG1 E100 F100\nG1 E200 F100\n"),
                            ChangeFilamentSlideShow::kLoadWork);
    ASSERT_TRUE(runUntil([&] { return status(*card) == "Loading filament" && card->stopPrintButton->isReallyVisible(); }));
    save("guide_work_" + theme);
    printers().stopPrinter(printer());
    ASSERT_TRUE(runUntil([&] { return status(*card) == "Ready"; })) << status(*card);
    printers().clearPrinter(printer());

    // A print of a job of the bed list: its G-code lies in the job folder, where the agent reads it.
    const int index = printers().createPrintJob("{}");
    auto job = printers().getPrintJob(printers().getPrintJobList().at(static_cast<size_t>(index)));
    ASSERT_TRUE(job);
    job->gcodePath = jobfiles::gcodePath(job->folder, job->id);
    {
        std::ofstream gcode(job->gcodePath);
        for (int line = 0; line < 2000; ++line)
            gcode << "G1 X" << line % 100 << " Y10 E" << line << "\n";
    }
    job->printTime = 3725;
    job->state = PSAPrintJob::kReady;
    printers().sendPrintJob(printer(), job.get());
    card->printStart(job.get());
    // The card reads "Sending…" until the agent has taken the job, then "Printing".
    ASSERT_TRUE(runUntil([&] {
        return card->pausePrintButton->isReallyVisible() && status(*card).find("Printing") != std::string::npos;
    })) << status(*card);
    save("printing_" + theme);
    printers().pausePrinter(printer());
    ASSERT_TRUE(runUntil([&] { return printer().printerstatus == "paused" && card->startPrintButton->isReallyVisible(); }));
    EXPECT_EQ(status(*card), "Paused");
    save("paused_" + theme);
    printers().stopPrinter(printer());
    ASSERT_TRUE(runUntil([&] { return printer().printerstatus == "ready"; }));
}

INSTANTIATE_TEST_SUITE_P(Themes, printui_guidecard_themes, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
