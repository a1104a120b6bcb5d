// The bed-calibration guide against the stand-in printer agent: the walk through its seven pages
// with the test prints, the check that shows the test buttons again once the printer has finished
// and clears it, the answers mirrored between the question page and each point's page, the
// question that needs every answer, the connect page for a printer that cannot be used, and the
// window's close that ends the check.
#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printui/CalibrationSlideShow.h"
#include "sui/PagesContainer.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/printui/PrinterWindowsKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

class printui_calibrationguide : public printuitest::PrinterWindowsTest {
protected:
    void SetUp() override
    {
        PrinterWindowsTest::SetUp();
        guide = std::dynamic_pointer_cast<CalibrationSlideShow>(screen->calibrationSlideShow);
        ASSERT_TRUE(guide);
        guide->init(screen.get());
    }
    void TearDown() override
    {
        if (guide) {
            guide->close();
            engine().removeScreen(guide);
            // The check reads the printing service from the timer thread: it ends before the
            // main screen, and the service with it, goes.
            guide->destroy();
            guide.reset();
        }
        PrinterWindowsTest::TearDown();
    }

    void start()
    {
        screen->startCalibrationSlideShow(kPrinter);
        pushFocusGained(*guide);
        runFor(fixture, 100);
    }
    void click(const std::shared_ptr<Widget>& w)
    {
        ASSERT_TRUE(w);
        // A page just turned to is laid out by its next frame.
        ASSERT_TRUE(runUntil([&] { return w->isReallyVisible(); })) << w->name;
        panelstest::clickAt(fixture, *guide, midX(*w), midY(*w));
        runFor(fixture, 50);
    }
    void answer(SelectionList* list, const char* name)
    {
        ASSERT_TRUE(list);
        click(list->findWidgetByName(name));
        ASSERT_STREQ(list->getSelectItemName(), name);
    }
    bool on(const std::shared_ptr<Widget>& page) const { return guide->pages->currentPage == page; }
    // A slow printer is still printing when the test looks at what its print hid; a fast one
    // then finishes at once.
    void slowPrinter() { agent.control(R"({"speed":0.01})"); }
    void fastPrinter() { agent.control(R"({"speed":200})"); }
    bool testFinished() { return runUntil([&] { return guide->troubleshootButtonsContainer->visibility == sui::Visible; }); }
    void save(const char* name)
    {
        runFor(fixture, 100);
        EXPECT_TRUE(screenshot(*guide, outputDir("printui_calibrationguide") + "/" + name + ".png"));
    }
    static std::string resourceText(const char* name)
    {
        return futils::loadFileString(resources::getFullPath(name).c_str());
    }
    std::string turnText(const CalibrationSlideShow::Point& p) const { return p.turnText->getText(); }
    size_t statusPolls() const
    {
        size_t n = 0;
        for (const std::string& line : agent.requests())
            n += line.find("\"command\":\"kovoprops\"") != std::string::npos;
        return n;
    }
    // After the check has ended, no clear reaches the agent over ten of its ticks. The agent hears
    // one printer's requests in order: a status poll logged after a point in time means every clear
    // sent before it has arrived, however slow the machine (no fixed wait).
    size_t expectNoMoreClears()
    {
        const size_t polls = statusPolls();
        EXPECT_TRUE(runUntil([&] { return statusPolls() > polls; })) << logged();
        const size_t clears = count("kovoclear");
        runFor(fixture, 10 * PrinterFinishedCheck::interval);
        const size_t later = statusPolls();
        EXPECT_TRUE(runUntil([&] { return statusPolls() > later; })) << logged();
        EXPECT_EQ(count("kovoclear"), clears) << logged();
        return clears;
    }

    // Waits until the guide's check has looked at the printer `ticks` more times.
    void checkLooked(std::uint64_t ticks)
    {
        const std::uint64_t seen = guide->finishedCheck().looks();
        ASSERT_TRUE(runUntil([&] { return guide->finishedCheck().looks() >= seen + ticks; })) << logged();
    }
    bool cancelledNoteShown() const { return guide->testCancelledNote && guide->testCancelledNote->isReallyVisible(); }

    std::shared_ptr<CalibrationSlideShow> guide;
};

}  // namespace

TEST_F(printui_calibrationguide, walksItsPagesWithTestPrintsOnTheStandInPrinter)
{
    const std::string fastTest = resourceText(CalibrationSlideShow::kFastTestGcode);
    ASSERT_EQ(fastTest.rfind("G90", 0), 0u);
    start();
    ASSERT_TRUE(guide->IsOpen());
    ASSERT_TRUE(on(guide->startDialog));
    EXPECT_EQ(guide->caption->getText(), "Bed calibration");
    EXPECT_TRUE(waitForCount("kovoclear", 1));
    EXPECT_NE(guide->timerId, 0);
    save("start");

    // The test print: a page says it prints; the question page, with its buttons, follows once
    // the printer has finished.
    slowPrinter();
    click(guide->startButton);
    ASSERT_TRUE(on(guide->testPrintingDialog));
    EXPECT_EQ(guide->troubleshootButtonsContainer->visibility, Hidden);
    EXPECT_TRUE(guide->testCancelButton->isReallyVisible());
    save("test_printing");
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, fastTest));
    fastPrinter();
    ASSERT_TRUE(testFinished()) << logged();
    ASSERT_TRUE(on(guide->troubleshootDialog));
    // The printed test clears the printer once; the check's later ticks, with the printer
    // standing ready, send no more clears.
    EXPECT_TRUE(waitForCount("kovoclear", 2));
    checkLooked(3);
    EXPECT_EQ(count("kovoclear"), 2u) << logged();

    // Next needs an answer for every point.
    answer(guide->frontLeft.question, "easy");
    answer(guide->frontRight.question, "normal");
    click(guide->troubleshootNextButton);
    EXPECT_TRUE(on(guide->troubleshootDialog));
    ASSERT_TRUE(guide->modalLayer);
    save("please_select");
    click(guide->pleaseSelectOKButton);
    EXPECT_FALSE(guide->modalLayer);
    answer(guide->back.question, "hard");
    EXPECT_STREQ(guide->back.list->getSelectItemName(), "hard");
    save("troubleshoot");

    // Front left, "easy": turn anticlockwise, test again, no Next until the answer is "normal".
    click(guide->troubleshootNextButton);
    ASSERT_TRUE(on(guide->frontLeft.page));
    EXPECT_EQ(guide->frontLeft.testAgainButton->visibility, sui::Visible);
    EXPECT_EQ(guide->frontLeft.nextButton->visibility, Collapsed);
    EXPECT_EQ(turnText(guide->frontLeft), "Turn the screw 30° anticlockwise, then print the test again.");
    EXPECT_EQ(guide->frontLeft.allenKeyText->visibility, sui::Visible);
    save("front_left");
    slowPrinter();
    click(guide->frontLeft.testAgainButton);
    EXPECT_EQ(guide->frontLeft.testAgainButton->visibility, Hidden);
    EXPECT_TRUE(on(guide->testPrintingDialog));
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, resourceText(CalibrationSlideShow::kFrontLeftGcode)));
    fastPrinter();
    ASSERT_TRUE(runUntil([&] { return guide->frontLeft.testAgainButton->visibility == sui::Visible; })) << logged();
    ASSERT_TRUE(on(guide->frontLeft.page));
    answer(guide->frontLeft.list, "normal");
    EXPECT_STREQ(guide->frontLeft.question->getSelectItemName(), "normal");
    EXPECT_EQ(guide->frontLeft.testAgainButton->visibility, Collapsed);
    EXPECT_EQ(guide->frontLeft.nextButton->visibility, sui::Visible);
    EXPECT_EQ(turnText(guide->frontLeft), "Perfect: this point needs no adjustment.");
    EXPECT_EQ(guide->frontLeft.allenKeyText->visibility, Hidden);
    // The check goes on while the printer stands ready: its later ticks leave the buttons of the
    // points answered "normal" collapsed.
    checkLooked(2);
    EXPECT_EQ(guide->frontLeft.testAgainButton->visibility, Collapsed);
    EXPECT_EQ(guide->frontRight.testAgainButton->visibility, Collapsed);

    // Front right is fine; the back, "hard", turns clockwise until it is fine too.
    click(guide->frontLeft.nextButton);
    ASSERT_TRUE(on(guide->frontRight.page));
    EXPECT_EQ(guide->frontRight.nextButton->visibility, sui::Visible);
    save("front_right");
    click(guide->frontRight.nextButton);
    ASSERT_TRUE(on(guide->back.page));
    EXPECT_EQ(guide->back.nextButton->visibility, Collapsed);
    EXPECT_EQ(turnText(guide->back), "Turn the screw 30° clockwise, then print the test again.");
    save("back");
    click(guide->back.testAgainButton);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, resourceText(CalibrationSlideShow::kBackGcode)));
    ASSERT_TRUE(runUntil([&] { return on(guide->back.page); })) << logged();
    answer(guide->back.list, "normal");
    click(guide->back.nextButton);
    ASSERT_TRUE(on(guide->completeDialog));
    save("complete");

    // Retest prints the whole test again from the question page; Finish comes back.
    slowPrinter();
    click(guide->completeRetestButton);
    ASSERT_TRUE(on(guide->testPrintingDialog));
    EXPECT_EQ(guide->troubleshootButtonsContainer->visibility, Hidden);
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 2, fastTest));
    fastPrinter();
    ASSERT_TRUE(testFinished());
    ASSERT_TRUE(on(guide->troubleshootDialog));
    click(guide->troubleshootFinishButton);
    ASSERT_TRUE(on(guide->completeDialog));
    click(guide->completeNextButton);
    EXPECT_FALSE(guide->IsOpen());
    EXPECT_EQ(guide->timerId, 0);
    // The check has ended: no clears follow.
    expectNoMoreClears();
}

TEST_F(printui_calibrationguide, aReadyGivenBeforeThePrinterTookTheTestIsNotItsEnd)
{
    start();
    ASSERT_TRUE(on(guide->startDialog));
    holdGcodeSends();
    click(guide->startButton);
    ASSERT_TRUE(on(guide->testPrintingDialog));
    ASSERT_TRUE(staleReadyMerged(guide->finishedCheck())) << logged();
    EXPECT_TRUE(on(guide->testPrintingDialog));
    EXPECT_EQ(guide->troubleshootButtonsContainer->visibility, Hidden);
    EXPECT_EQ(printer().printerstatus, "printing");

    // Let go, the test runs and ends: then the buttons come back.
    agent.control(R"({"speed":200})");
    ASSERT_TRUE(testFinished()) << logged();
    EXPECT_TRUE(on(guide->troubleshootDialog));
    EXPECT_TRUE(waitForCount("kovoclear", 2));
}

TEST_F(printui_calibrationguide, cancelStopsTheTestAndReturnsToWhereItWasAsked)
{
    start();
    slowPrinter();
    click(guide->startButton);
    ASSERT_TRUE(on(guide->testPrintingDialog));
    ASSERT_TRUE(waitForCount("sendgcodebymultiline", 1));
    click(guide->testCancelButton);
    EXPECT_TRUE(on(guide->startDialog));
    EXPECT_TRUE(cancelledNoteShown());
    EXPECT_TRUE(waitForCount("kovostop", 1)) << logged();
    // The stopped printer stands ready again: the check brings the hidden buttons back, and the
    // guide stays where the user went.
    ASSERT_TRUE(testFinished()) << logged();
    EXPECT_TRUE(on(guide->startDialog));
    save("test_cancelled");
    // The next test takes the note away.
    slowPrinter();
    click(guide->startButton);
    ASSERT_TRUE(on(guide->testPrintingDialog));
    EXPECT_FALSE(cancelledNoteShown());
}

TEST_F(printui_calibrationguide, aCancelledTestAgainDoesNotAskHowTheCancelledPrintCameOff)
{
    // The first test prints and is answered for; the user prints it again from the question page
    // and cancels that print.
    start();
    fastPrinter();
    click(guide->startButton);
    ASSERT_TRUE(testFinished()) << logged();
    ASSERT_TRUE(on(guide->troubleshootDialog));
    slowPrinter();
    click(guide->troubleshootTestAgainButton);
    ASSERT_TRUE(on(guide->testPrintingDialog));
    ASSERT_TRUE(waitForCount("sendgcodebymultiline", 2)) << logged();
    click(guide->testCancelButton);
    EXPECT_TRUE(waitForCount("kovostop", 1)) << logged();
    // Not the question about a print that did not happen: the start, saying why.
    EXPECT_TRUE(on(guide->startDialog));
    EXPECT_TRUE(cancelledNoteShown());
    // Nor once the stopped printer stands ready and the check has posted its end.
    ASSERT_TRUE(testFinished()) << logged();
    checkLooked(2);
    EXPECT_TRUE(on(guide->startDialog));
    EXPECT_TRUE(cancelledNoteShown());
}

TEST_F(printui_calibrationguide, anUnusablePrinterGetsTheConnectPageAndNoCheck)
{
    agent.control(R"({"printers":{"KV0001":{"lasterror":"bed sensor"}}})");
    ASSERT_TRUE(runUntil([&] { return printer().availability == PSAPrinter::kUnavailable; }));
    start();
    ASSERT_TRUE(on(guide->connectDialog));
    EXPECT_EQ(guide->timerId, 0);
    save("connect");
    click(guide->connectNextButton);
    ASSERT_TRUE(on(guide->startDialog));
    // A test asked for while the printer still cannot be used leads back to the connect page.
    click(guide->startButton);
    EXPECT_TRUE(on(guide->connectDialog));
    click(guide->connectNextButton);
    EXPECT_TRUE(on(guide->startDialog));
    runFor(fixture, 200);
    EXPECT_TRUE(gcodeSent().empty()) << logged();
    EXPECT_EQ(count("kovoclear"), 0u);
}

TEST_F(printui_calibrationguide, closingTheWindowEndsTheCheck)
{
    start();
    ASSERT_TRUE(waitForCount("kovoclear", 1));
    checkLooked(2);
    click(guide->closeButton);
    EXPECT_FALSE(guide->IsOpen());
    EXPECT_EQ(guide->timerId, 0);
    const size_t clears = expectNoMoreClears();
    // Started again, it clears the printer and checks again.
    start();
    EXPECT_TRUE(waitForCount("kovoclear", clears + 1));
    checkLooked(2);
}
