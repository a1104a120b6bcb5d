// The filament-change guide against the stand-in printer agent: the task choice, the unload
// sequence that goes on into loading once the printer has finished, the four loading pages walked
// with Back and Next, the load that ends on the task choice with the heater switched off once, the
// connect page for a printer that cannot be used, closing while the printer works, and a missing
// G-code file that sends nothing.
#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printui/ChangeFilamentSlideShow.h"
#include "printui/ManualPrinterControls.h"
#include "sui/PagesContainer.h"
#include "tests/printui/PrinterWindowsKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

class printui_filamentguide : public printuitest::PrinterWindowsTest {
protected:
    void SetUp() override
    {
        PrinterWindowsTest::SetUp();
        guide = std::dynamic_pointer_cast<ChangeFilamentSlideShow>(screen->changeFilamentSlideShow);
        ASSERT_TRUE(guide);
        guide->init(screen.get());
        controls = std::dynamic_pointer_cast<ManualPrinterControls>(screen->manualPrinterControls);
        ASSERT_TRUE(controls);
        controls->init(screen.get());
    }
    void TearDown() override
    {
        for (const std::shared_ptr<Screen>& s : { std::static_pointer_cast<Screen>(guide), screen->manualPrinterControls })
            if (s) {
                s->close();
                engine().removeScreen(s);
            }
        resources::setResourceLookup({});
        // The check reads the printing service from the timer thread: it ends before the main
        // screen, and the service with it, goes.
        if (guide)
            guide->destroy();
        guide.reset();
        PrinterWindowsTest::TearDown();
    }

    void start()
    {
        screen->startChangeFilamentSlideShow(kPrinter);
        pushFocusGained(*guide);
        runFor(fixture, 100);
    }
    // A click, with the press and release the page buttons act on.
    void click(const std::shared_ptr<Widget>& w)
    {
        ASSERT_TRUE(w);
        // A page just turned to is laid out by its next frame.
        ASSERT_TRUE(runUntil([&] { return w->isReallyVisible(); })) << w->name;
        panelstest::clickAt(fixture, *guide, midX(*w), midY(*w));
        runFor(fixture, 50);
    }
    bool on(const std::shared_ptr<Widget>& page) const { return guide->pages->currentPage == page; }
    void expectButtons(int back, int next)
    {
        EXPECT_EQ(guide->backButton->visibility, back);
        EXPECT_EQ(guide->nextButton->visibility, next);
    }
    void save(const char* name)
    {
        runFor(fixture, 100);
        EXPECT_TRUE(screenshot(*guide, outputDir("printui_filamentguide") + "/" + name + ".png"));
    }
    static std::string resourceText(const char* name)
    {
        return futils::loadFileString(resources::getFullPath(name).c_str());
    }

    std::shared_ptr<ChangeFilamentSlideShow> guide;
    std::shared_ptr<ManualPrinterControls> controls;
};

}  // namespace

TEST_F(printui_filamentguide, unloadGoesOnIntoLoadingAndTheLoadEndsWithOneHeaterOff)
{
    start();
    ASSERT_TRUE(guide->IsOpen());
    ASSERT_TRUE(on(guide->navigationDialog));
    expectButtons(Hidden, Collapsed);
    EXPECT_EQ(guide->navigationManualPrinterControlsButton->visibility, sui::Visible);
    save("navigation");

    // Unload: one page, its own Unload button, then the progress page until the printer is done.
    click(guide->navigationUnloadFilamentButton);
    ASSERT_TRUE(on(guide->removeFilamentDialog));
    expectButtons(sui::Visible, Collapsed);
    EXPECT_EQ(guide->removeFilamentUnloadButton->visibility, sui::Visible);
    save("unload");
    // Slow while the progress page is looked at, then fast to finish.
    agent.control(R"({"speed":0.01})");
    click(guide->removeFilamentUnloadButton);
    EXPECT_TRUE(on(guide->removingFilamentDialog));
    expectButtons(Hidden, Collapsed);
    save("unloading");
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, resourceText(ChangeFilamentSlideShow::kUnloadGcode)));
    agent.control(R"({"speed":200})");
    ASSERT_TRUE(runUntil([&] { return on(guide->placeSpoolDialog); })) << logged();
    expectButtons(sui::Visible, sui::Visible);
    save("placespool");

    // The loading pages, forwards and back; Back on the first goes to the task choice.
    click(guide->nextButton);
    EXPECT_TRUE(on(guide->threadFilamentDialog));
    save("threadfilament");
    click(guide->nextButton);
    EXPECT_TRUE(on(guide->insertTubeDialog));
    save("inserttube");
    click(guide->nextButton);
    ASSERT_TRUE(on(guide->loadFilamentDialog));
    expectButtons(sui::Visible, Collapsed);
    EXPECT_EQ(guide->loadFilamentLoadButton->visibility, sui::Visible);
    save("loadfilament");
    click(guide->backButton);
    EXPECT_TRUE(on(guide->insertTubeDialog));
    click(guide->backButton);
    click(guide->backButton);
    EXPECT_TRUE(on(guide->placeSpoolDialog));
    click(guide->backButton);
    ASSERT_TRUE(on(guide->navigationDialog));

    // Load from the task choice: through the pages to the Load button and the progress page.
    click(guide->navigationLoadFilamentButton);
    ASSERT_TRUE(on(guide->placeSpoolDialog));
    for (int i = 0; i < 3; ++i)
        click(guide->nextButton);
    ASSERT_TRUE(on(guide->loadFilamentDialog));
    agent.control(R"({"speed":0.01})");
    click(guide->loadFilamentLoadButton);
    EXPECT_TRUE(on(guide->loadingFilamentDialog));
    expectButtons(Hidden, Collapsed);
    save("loading");
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, resourceText(ChangeFilamentSlideShow::kLoadGcode)));
    agent.control(R"({"speed":200})");
    // The end page says the filament is loaded and offers to load again.
    ASSERT_TRUE(runUntil([&] { return on(guide->loadedDialog); })) << logged();
    EXPECT_TRUE(runUntil([&] { return guide->loadAgainButton->isReallyVisible(); }));
    EXPECT_TRUE(guide->loadedDoneButton->isReallyVisible());
    expectButtons(Hidden, Collapsed);
    save("loaded");
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 1, "M104 S0"));
    // The check ended with the load: no second heater-off follows while the printer stands idle.
    ASSERT_TRUE(twoLaterStatusRepliesMerged()) << logged();
    EXPECT_EQ(count("sendgcodebymultiline", "M104 S0"), 1u) << logged();
    EXPECT_TRUE(on(guide->loadedDialog));

    // Load again runs the load once more and ends on the same page; Done closes the guide.
    click(guide->loadAgainButton);
    EXPECT_TRUE(on(guide->loadingFilamentDialog));
    EXPECT_TRUE(waitForCount("sendgcodebymultiline", 2, resourceText(ChangeFilamentSlideShow::kLoadGcode)));
    ASSERT_TRUE(runUntil([&] { return on(guide->loadedDialog); })) << logged();
    click(guide->loadedDoneButton);
    EXPECT_FALSE(guide->IsOpen());
    EXPECT_EQ(guide->timerId, 0);
}

TEST_F(printui_filamentguide, cancelOnAProgressPageStopsThePrinterAndReturnsToItsButton)
{
    struct Case {
        const char* name;
        bool unload;
    };
    for (const Case c : { Case { "unload", true }, Case { "load", false } }) {
        SCOPED_TRACE(c.name);
        // The heater-off of the case before has run: the printer takes the next G-code.
        ASSERT_TRUE(runUntil([&] { return printer().printerstatus == "ready"; })) << logged();
        agent.control(R"({"speed":0.01})");
        start();
        if (c.unload) {
            click(guide->navigationUnloadFilamentButton);
            click(guide->removeFilamentUnloadButton);
        } else {
            click(guide->navigationLoadFilamentButton);
            for (int i = 0; i < 3; ++i)
                click(guide->nextButton);
            click(guide->loadFilamentLoadButton);
        }
        const auto& progress = c.unload ? guide->removingFilamentDialog : guide->loadingFilamentDialog;
        ASSERT_TRUE(on(progress));
        const size_t stops = count("kovostop");
        click(c.unload ? guide->unloadCancelButton : guide->loadCancelButton);
        EXPECT_TRUE(on(c.unload ? guide->removeFilamentDialog : guide->loadFilamentDialog));
        EXPECT_TRUE((c.unload ? guide->removeFilamentUnloadButton : guide->loadFilamentLoadButton)->isReallyVisible());
        EXPECT_EQ(guide->timerId, 0);
        EXPECT_TRUE(waitForCount("kovostop", stops + 1)) << logged();
        agent.control(R"({"speed":200})");
        click(guide->closeButton);
    }
}

TEST_F(printui_filamentguide, aReadyGivenBeforeThePrinterTookTheUnloadIsNotItsEnd)
{
    start();
    click(guide->navigationUnloadFilamentButton);
    holdGcodeSends();
    click(guide->removeFilamentUnloadButton);
    ASSERT_TRUE(on(guide->removingFilamentDialog));
    ASSERT_TRUE(staleReadyMerged(guide->finishedCheck())) << logged();
    EXPECT_TRUE(on(guide->removingFilamentDialog));

    // Let go, the unload runs and ends: then loading begins.
    agent.control(R"({"speed":200})");
    ASSERT_TRUE(runUntil([&] { return on(guide->placeSpoolDialog); })) << logged();
}

TEST_F(printui_filamentguide, anUnusablePrinterLeadsToTheConnectPageAndBackReturns)
{
    agent.control(R"({"printers":{"KV0001":{"lasterror":"filament jam"}}})");
    ASSERT_TRUE(runUntil([&] { return printer().availability == PSAPrinter::kUnavailable; }));
    start();
    ASSERT_TRUE(on(guide->connectDialog));
    expectButtons(sui::Visible, Collapsed);
    save("connect");
    click(guide->backButton);
    ASSERT_TRUE(on(guide->navigationDialog));

    // Unload while the printer cannot be used: nothing is sent, and Back comes back to the page.
    click(guide->navigationUnloadFilamentButton);
    click(guide->removeFilamentUnloadButton);
    EXPECT_TRUE(on(guide->connectDialog));
    click(guide->backButton);
    EXPECT_TRUE(on(guide->removeFilamentDialog));
    EXPECT_EQ(guide->removeFilamentUnloadButton->visibility, sui::Visible);
    runFor(fixture, 200);
    EXPECT_TRUE(gcodeSent().empty()) << logged();
}

TEST_F(printui_filamentguide, closingWhileThePrinterWorksStopsTheWait)
{
    // Slow enough that the unload is still heating when the window closes.
    agent.control(R"({"speed":0.01})");
    start();
    click(guide->navigationUnloadFilamentButton);
    click(guide->removeFilamentUnloadButton);
    ASSERT_TRUE(on(guide->removingFilamentDialog));
    ASSERT_TRUE(waitForCount("sendgcodebymultiline", 1));
    click(guide->closeButton);
    EXPECT_FALSE(guide->IsOpen());
    EXPECT_TRUE(on(guide->navigationDialog));
    EXPECT_EQ(guide->timerId, 0);
    // The printer finishing later no longer moves the guide on.
    agent.control(R"({"speed":200})");
    ASSERT_TRUE(runUntil([&] { return printer().printerstatus == "ready"; })) << logged();
    ASSERT_TRUE(twoLaterStatusRepliesMerged()) << logged();
    EXPECT_TRUE(on(guide->navigationDialog));
}

TEST_F(printui_filamentguide, aMissingGcodeFileSendsNothingAndSaysSo)
{
    const std::string folder = resources::resourceFolder();
    resources::setResourceLookup([folder](const std::string& name) {
        return name.rfind("gcode files/", 0) == 0 ? "/nonexistent/" + name : resources::combinePath(folder, name);
    });
    gfx::AlertSink::takeRecords();
    start();
    click(guide->navigationUnloadFilamentButton);
    click(guide->removeFilamentUnloadButton);
    EXPECT_TRUE(on(guide->removeFilamentDialog));
    EXPECT_EQ(guide->timerId, 0);
    auto alerts = gfx::AlertSink::takeRecords();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("nothing was sent"), std::string::npos) << alerts[0].message;
    runFor(fixture, 200);
    EXPECT_TRUE(gcodeSent().empty()) << logged();
    EXPECT_EQ(printer().printerstatus, "ready");
}

TEST_F(printui_filamentguide, theManualControlsOpenOverTheGuideWithTheirBackButton)
{
    start();
    click(guide->navigationManualPrinterControlsButton);
    ASSERT_TRUE(controls->IsOpen());
    EXPECT_EQ(controls->backButton->visibility, sui::Visible);
    EXPECT_EQ(controls->getParentScreen(), guide.get());
    EXPECT_TRUE(on(guide->navigationDialog));
}
